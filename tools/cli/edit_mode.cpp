// Edit mode in the interactive console: Up on a sentence candidate enters it, Left/Right
// move the cursor, digits or Space accept an alternative, Enter sends the sentence as it
// stands, Escape goes back to the ordinary candidates.
#include <ostream>

#include "cli.h"

namespace kavri::cli {

namespace {

// One line showing the sentence with the character under the cursor bracketed.
void showCursor(Session& s) {
  const Engine& eng = s.eng;
  if (!eng.editMode) return;
  std::string text = eng.editCurrentText();
  if (text.empty()) text = eng.editText;
  size_t start = eng.editPrefix.size();
  size_t len = 0;
  if (start < text.size()) {
    len = static_cast<size_t>(utf8Len(static_cast<unsigned char>(text[start])));
    if (start + len > text.size()) len = text.size() - start;
  }
  s.out << "\r\x1b[K[edit " << (eng.editPos + 1) << '/' << eng.editLen << "] "
        << text.substr(0, start) << '[' << text.substr(start, len) << ']'
        << (start + len <= text.size() ? text.substr(start + len) : std::string()) << '\n';
}

void send(Session& s, const std::string& text) {
  s.eng.commitEdited(text);
  s.committed += text;
  s.page = 0;
  s.out << "\r\x1b[K=> " << text << '\n';
}

void accept(Session& s, size_t index) {
  Engine& eng = s.eng;
  if (index >= eng.candidates.size()) return;
  if (!eng.editAccept(index)) {
    std::string done = eng.takePendingCommit();
    if (!done.empty()) send(s, done);
    return;
  }
  showCursor(s);
}

bool editKey(Session& s, int key) {
  Engine& eng = s.eng;
  if (!eng.editMode) {
    if (key != kKeyUp || eng.candidates.empty()) return false;
    if (!eng.beginEdit(s.page * kPageSize, 0)) return false;
    s.page = 0;
    showCursor(s);
    return true;
  }
  if (key == kKeyLeft || key == kKeyRight) {
    if (eng.moveWord(key == kKeyLeft ? -1 : +1)) showCursor(s);
  } else if (key >= '1' && key <= '9') {
    accept(s, s.page * kPageSize + static_cast<size_t>(key - '1'));
  } else if (key == ' ') {
    accept(s, s.page * kPageSize);
  } else if (key == '\n' || key == '\r') {
    send(s, eng.editCurrentText());
  } else if (key == 27) {
    eng.endEdit();
    s.page = 0;
  } else if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || key == '\'' ||
             key == 127 || key == 8) {
    eng.endEditKeepRaw();
    return false;  // the ordinary handling types the key
  }
  return true;
}

const RegisterKeyHook s_editHook(editKey);

}  // namespace

}  // namespace kavri::cli
