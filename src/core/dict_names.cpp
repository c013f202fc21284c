// Names kept in the user list: listing, removal, new readings and renaming.
// Implemented with the names work.
#include "core/dict.h"

namespace kavri {

void Dictionary::listNames(std::vector<Entry>& out, int) const {
  out.clear();
}
size_t Dictionary::removeNames(const std::vector<std::string>&) {
  return 0;
}
int Dictionary::removeNamesByCat(int) {
  return 0;
}
bool Dictionary::setNamePinyin(const std::string&, const std::string&) {
  return false;
}
bool Dictionary::renameName(const std::string&, const std::string&, const std::string&) {
  return false;
}

}  // namespace kavri
