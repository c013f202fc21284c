// Interactive mode: keys one at a time from the terminal, mapped to the key events of a US
// keyboard and handed to the same input session as the desktop's; each reply's text is
// printed as typed and its candidate window drawn as one line.
#include <iostream>
#include <sstream>

#include "cli.h"
#include "core/symbol.h"
#include "front/hook_session.h"
#include "front/key_names.h"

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
// Keys the reader reports beyond plain bytes.
constexpr int kKeyLeft = 0x1001;
constexpr int kKeyRight = 0x1002;
constexpr int kKeyUp = 0x1003;
constexpr int kKeyDelete = 0x1004;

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

// The virtual key and Shift state behind a key the terminal reports: a character as the US
// layout types it, or one of the reader's special keys; vk 0 for none.
UsKey keyOfTerminal(int c) {
  if (c == '\r') c = '\n';
  if (c >= 0 && c < 0x80)
    if (const auto key = usKeyOf(static_cast<char>(c))) return *key;
  switch (c) {
    case 27:
      return {vk::kEscape, false};
    case 127:
    case 8:
      return {vk::kBack, false};
    case kKeyLeft:
      return {vk::kLeft, false};
    case kKeyRight:
      return {vk::kRight, false};
    case kKeyUp:
      return {vk::kUp, false};
    case kKeyDelete:
      return {vk::kDelete, false};
    default:
      return {0, false};
  }
}

class Console {
 public:
  Console(Engine& eng, Symbols& sym, const std::string& dataDir, std::ostream& out)
      : session_(eng, sym), out_(out) {
    std::string why;
    session_.loadScript(dataDir, why);  // main has warned already when the setting needs it
  }

  // One key press and release, as the keyboard delivers it.
  void press(int key) {
    const auto [code, shift] = keyOfTerminal(key);
    if (code == 0) return;
    KeyEvent ev;
    ev.vk = code;
    ev.shift = shift;
    ev.numLock = true;
    // The terminal hands over the character itself: it is what the layout typed.
    if (key >= 0x20 && key < 0x7F) ev.ch = static_cast<char16_t>(key);
    ev.timeMs = clock_ += 1000;  // keys far apart: no double arrow press, no Shift tap
    const Reply down = session_.handle(ev);
    ev.down = false;
    session_.handle(ev);
    show(down, key);
  }

  const std::string& committed() const { return committed_; }

 private:
  void show(const Reply& r, int key) {
    std::string typed = utf8FromUtf16(r.typed);
    // A key the input method passes reaches the "application", the terminal, as itself.
    if (r.action == KeyAction::pass && key >= 0x20 && key < 0x7F) typed += static_cast<char>(key);
    committed_ += typed;
    if (!typed.empty()) out_ << "\r\x1b[K=> " << typed << '\n';
    if (r.window == WindowChange::show) visible_ = true;
    if (r.window == WindowChange::hide) visible_ = false;
    drawWindow();
  }

  void drawWindow() {
    out_ << "\r\x1b[K";
    if (!visible_) {
      out_ << "> " << std::flush;
      return;
    }
    const CandSnapshot snap = session_.snapshot();
    out_ << "> " << utf8FromUtf16(snap.topRow) << utf8FromUtf16(snap.hint) << "  ";
    const Layout& layout = snap.layout;
    for (size_t i = 0; i < layout.labels.size(); ++i) {
      const bool learned = i < layout.learnedFlags.size() && layout.learnedFlags[i] != 0;
      out_ << utf8FromUtf16(layout.labels[i]) << (learned ? "*" : "") << ' ';
    }
    if (layout.pageCount > 1) out_ << " [" << (layout.page + 1) << '/' << layout.pageCount << ']';
    out_ << std::flush;
  }

  InputSession session_;
  std::ostream& out_;
  std::string committed_;
  uint64_t clock_ = 0;
  bool visible_ = false;
};

}  // namespace

int runInteractive(Engine& eng, const Options& opts) {
  Symbols symbols;
  symbols.symbolLoad(opts.dataDir);
  Console console(eng, symbols, opts.dataDir, std::cout);
  std::cout << "kavri-cli: type pinyin; 1-9 or Space choose, - = page, Backspace, Esc clears, "
               "Enter types the letters, Ctrl-D quits.\n> "
            << std::flush;
  RawTerminal term;
  for (;;) {
    const int key = term.read();
    if (key == kKeyEof || key == 3) break;
    console.press(key);
  }
  std::cout << "\r\x1b[K" << console.committed() << '\n';
  eng.reset();
  return 0;
}

}  // namespace kavri::cli
