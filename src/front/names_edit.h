// The entry-edit window's decision: what the entered word and pinyin change, carried out on
// the engine, and the status line that reports it.
#pragma once

#include <string>

#include "core/engine.h"

namespace kavri {

struct NameEdit {
  std::string storedWord;
  std::string storedPinyin;
  std::string enteredWord;
  std::string enteredPinyin;
};

struct NameEditOutcome {
  bool changed = false;    // the names list changed: save and refresh
  std::string status;      // for the names window's status line
  std::string selectWord;  // the word to select after the refresh
};

// A changed word renames the name (its pinyin regenerated, read as a person when it is
// unclassified and `asPerson`), then takes a typed pinyin if that changed too; a changed
// pinyin alone is set as typed. Leading and trailing blanks of the word do not count.
NameEditOutcome applyNameEdit(Engine& engine, const NameEdit& edit, bool asPerson);

}  // namespace kavri
