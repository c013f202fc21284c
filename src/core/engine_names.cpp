// Names import and maintenance: cleaning pasted lines, annotating and storing names.
// Implemented with the names work.
#include "core/engine.h"

namespace kavri {

Engine::ImportResult Engine::importNames(const std::vector<std::string>&, int) {
  return {};
}
Engine::ImportResult Engine::importNamesFromText(const std::string&, int) {
  return {};
}
Engine::ImportResult Engine::reannotateNames(bool, bool) {
  return {};
}
bool Engine::setNamePinyin(const std::string&, const std::string&, std::string* err) {
  if (err) err->clear();
  return false;
}
bool Engine::renameName(const std::string&, const std::string&, bool, std::string* err) {
  if (err) err->clear();
  return false;
}

}  // namespace kavri
