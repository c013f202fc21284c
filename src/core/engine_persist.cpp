// Settings, persistence of the user data and the merge of sync conflict copies.
// Implemented with the learning work.
#include "core/engine.h"

namespace kavri {

bool Settings::load(const std::string&) {
  return false;
}

bool Settings::save(const std::string&) const {
  return false;
}

void Engine::persistUserData() {}

uint64_t Engine::userDictFileSize() const {
  return 0;
}

// A revision above the re-annotation threshold until the real header reader lands.
int Engine::userDictPinyinRev() const {
  return 2;
}

void Engine::mergeSyncConflicts() {}

}  // namespace kavri
