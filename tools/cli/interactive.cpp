// Interactive mode: keys one at a time from the terminal, the candidate page redrawn after
// each key, as the candidate window would show it.
#include <iostream>
#include <sstream>

#include "cli.h"

#ifdef _WIN32
#include <conio.h>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace kavri::cli {

namespace {

constexpr int kKeyEof = -1;

#ifdef _WIN32
class RawTerminal {
 public:
  int read() {
    int c = _getch();
    if (c == 0 || c == 224) {
      int code = _getch();
      if (code == 83) return kKeyDelete;
      return code == 75 ? kKeyLeft : code == 77 ? kKeyRight : code == 72 ? kKeyUp : 0;
    }
    if (c == '\r') return '\n';
    if (c == 8) return 127;
    return c == 4 || c == 26 ? kKeyEof : c;
  }
};
#else
// Puts the terminal into character mode for the session and restores it afterwards.
class RawTerminal {
 public:
  RawTerminal() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  int read() {
    int c = byte();
    if (c != 27) return c == 4 ? kKeyEof : c;
    // An escape sequence follows at once; a lone Esc does not.
    if (!pending() || byte() != '[') return 27;
    int code = byte();
    if (code == '3') return byte() == '~' ? kKeyDelete : 0;  // ESC [ 3 ~
    return code == 'D' ? kKeyLeft : code == 'C' ? kKeyRight : code == 'A' ? kKeyUp : 0;
  }

 private:
  static int byte() {
    unsigned char b = 0;
    return ::read(STDIN_FILENO, &b, 1) == 1 ? b : kKeyEof;
  }
  static bool pending() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 30) > 0;
  }
  termios saved_{};
  bool active_ = false;
};
#endif

size_t pageCount(const Engine& eng) {
  return (eng.candidates.size() + kPageSize - 1) / kPageSize;
}

void choose(Session& s, size_t index) {
  if (index >= s.eng.candidates.size()) return;
  std::string text = s.eng.commit(index);
  s.committed += text;
  s.page = 0;
  if (s.eng.raw.empty()) s.out << "\r\x1b[K=> " << text << '\n';
}

// The default handling of one key; false when the key means nothing here.
bool handleKey(Session& s, int key) {
  Engine& eng = s.eng;
  if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || key == '\'') {
    eng.input(std::string(1, static_cast<char>(key)));
    s.page = 0;
  } else if (key >= '1' && key <= '9' && !eng.candidates.empty()) {
    choose(s, s.page * kPageSize + static_cast<size_t>(key - '1'));
  } else if (key == ' ' && !eng.candidates.empty()) {
    choose(s, s.page * kPageSize);
  } else if (key == 127 || key == 8) {
    eng.backspace();
    s.page = 0;
  } else if (key == 27) {
    eng.reset();
    s.page = 0;
  } else if (key == '\n' || key == '\r') {
    if (!eng.raw.empty()) s.out << "\r\x1b[K=> " << eng.raw << '\n';
    s.committed += eng.raw;
    eng.reset();
  } else if (key == '-' || key == ',' || key == kKeyLeft) {
    if (s.page > 0) --s.page;
  } else if (key == '=' || key == '.' || key == kKeyRight) {
    if (s.page + 1 < pageCount(eng)) ++s.page;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void showCandidates(Session& s) {
  const Engine& eng = s.eng;
  std::ostringstream line;
  line << "\r\x1b[K";
  if (eng.raw.empty() && eng.candidates.empty()) {
    s.out << line.str() << "> " << std::flush;
    return;
  }
  line << "> " << eng.partialText << eng.raw << "  ";
  size_t first = s.page * kPageSize;
  for (size_t i = first; i < eng.candidates.size() && i < first + kPageSize; ++i) {
    const Candidate& c = eng.candidates[i];
    line << (i - first + 1) << '.' << c.word << (c.learned ? "*" : "") << ' ';
  }
  if (pageCount(eng) > 1) line << " [" << (s.page + 1) << '/' << pageCount(eng) << ']';
  s.out << line.str() << std::flush;
}

int runInteractive(Engine& eng, const Options& opts) {
  Session session{eng, opts, std::cout, 0, {}, false};
  std::cout << "kavri-cli: type pinyin; 1-9 or Space choose, - = page, Backspace, Esc clears, "
               "Enter types the letters, Ctrl-D quits.\n";
  RawTerminal term;
  showCandidates(session);
  while (!session.quit) {
    int key = term.read();
    if (key == kKeyEof || key == 3) break;
    bool used = false;
    for (KeyHook hook : keyHooks())
      if (!used && hook(session, key)) used = true;
    if (!used) handleKey(session, key);
    showCandidates(session);
  }
  std::cout << "\r\x1b[K" << session.committed << '\n';
  eng.reset();
  return 0;
}

}  // namespace kavri::cli
