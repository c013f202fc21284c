// Edit mode: replacing single characters of a converted sentence.
// Implemented with the sentence work.
#include "core/engine.h"

namespace kavri {

bool Engine::beginEdit(size_t, size_t) {
  return false;
}
bool Engine::moveWord(int) {
  return false;
}
bool Engine::editAccept(size_t) {
  return false;
}
void Engine::endEdit() {
  editMode = false;
}
void Engine::endEditKeepRaw() {
  editMode = false;
  pendingCommit.clear();
}
size_t Engine::splitAroundCursor(const std::string&) {
  return editPrefixBytes;
}
std::string Engine::editCurrentText() const {
  return candidates.empty() ? std::string() : candidates.front().word;
}
void Engine::commitEdited(const std::string&) {
  editMode = false;
}

}  // namespace kavri
