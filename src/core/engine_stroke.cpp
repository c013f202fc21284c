// Stroke mode, the radical filter and the removal of learned candidates.
// Implemented with the stroke work.
#include "core/engine.h"

namespace kavri {

void Engine::strokeBegin() {}
bool Engine::strokeAdd(char) {
  return false;
}
bool Engine::strokeBack() {
  return false;
}
void Engine::strokeEnd() {}
bool Engine::beginRadicalFilter() {
  return false;
}
bool Engine::setRadicalKey(char) {
  return false;
}
void Engine::endRadicalFilter() {}
bool Engine::removeLearnedCandidate(size_t) {
  return false;
}

}  // namespace kavri
