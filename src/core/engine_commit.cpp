// Commit: hands out the chosen text. Implemented with the learning work; until then a
// choice ends the composition and nothing is learned.
#include "core/engine.h"

namespace kavri {

std::string Engine::commit(size_t index) {
  if (index >= candidates.size()) return {};
  std::string text = candidates[index].word;
  reset();
  return text;
}

}  // namespace kavri
