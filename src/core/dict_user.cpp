// User dictionary store: reading, writing and changing the learned words and names.
// Implemented with the learning work; until then the user list is only read.
#include "core/dict.h"

namespace kavri {

bool Dictionary::loadUser(const std::string& path) {
  userItems.clear();
  loadTsv(path, userItems, kFoldAll, true);
  rebuildInitialIndex();
  return true;
}

bool Dictionary::saveUser(const std::string&) const {
  return false;
}

void Dictionary::sortUser() {}

void Dictionary::learn(const Entry&, int64_t) {}

void Dictionary::upsert(const std::string&, const std::string&, uint32_t, uint8_t, uint8_t) {}

int Dictionary::mergeUserFile(const std::string&) {
  return 0;
}

int Dictionary::normalizeLearnedOrig() {
  return 0;
}

bool Dictionary::removeLearned(const std::string&) {
  return false;
}

size_t Dictionary::removeLearnedBatch(const std::vector<std::string>&) {
  return 0;
}

size_t Dictionary::clearLearned() {
  return 0;
}

void Dictionary::listLearned(std::vector<Entry>& out) const {
  out.clear();
}

}  // namespace kavri
