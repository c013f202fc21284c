// Drives the input session with random key events over the shipped data: letters, digits,
// Space, Enter, Esc, Backspace, arrows, punctuation, page keys, Shift taps, Alt, Ctrl and
// Caps Lock, at random intervals, through every mode the keys reach (composing, edit mode,
// delete mode, stroke mode, the radical filter, symbol mode). Each reply must be one the
// Win32 glue can carry out: the page it shows is in range with at most nine labels, and what
// it types is whole UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/engine.h"
#include "core/symbol.h"
#include "front/hook_session.h"
#include "fuzz_dir.h"

namespace {

using kavri::KeyEvent;
namespace vk = kavri::vk;

constexpr uint32_t kVkCtrl = 0xA2;
constexpr uint32_t kVkCapital = 0x14;
constexpr uint32_t kVkPrior = 0x21;
constexpr uint32_t kVkNext = 0x22;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkOem1 = 0xBA;  // ; :
constexpr uint32_t kVkOem2 = 0xBF;  // / ?
constexpr uint32_t kVkOem3 = 0xC0;  // ` ~
constexpr uint32_t kVkOem5 = 0xDC;  // \ |
// Keys other than the letters, which take half of the bytes.
constexpr uint32_t kOtherKeys[] = {
    '0',          '1',          '2',          '3',           '4',           '5',
    '6',          '7',          '8',          '9',           vk::kSpace,    vk::kSpace,
    vk::kBack,    vk::kBack,    vk::kReturn,  vk::kEscape,   vk::kTab,      vk::kLeft,
    vk::kRight,   vk::kUp,      vk::kDown,    vk::kDelete,   vk::kAdd,      vk::kSubtract,
    vk::kNumpad0, vk::kNumpad9, vk::kOemPlus, vk::kOemComma, vk::kOemMinus, vk::kOemPeriod,
    vk::kOem4,    vk::kOem6,    vk::kOem7,    kVkOem1,       kVkOem2,       kVkOem3,
    kVkOem5,      kVkPrior,     kVkNext,      kVkHome,       kVkEnd,
};

struct World {
  kavri::fuzz::FuzzDir dir{"session"};
  kavri::Engine eng;
  kavri::Symbols symbols;
};

World& world() {
  static World* s_world = [] {
    auto* w = new World;
    if (!w->eng.init(KAVRI_DATA_DIR, w->dir.path().string())) std::abort();
    w->symbols.symbolLoad(KAVRI_DATA_DIR);
    return w;
  }();
  return *s_world;
}

bool wholeUtf16(const kavri::WideText& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    const auto u = static_cast<uint32_t>(units[i]);
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == units.size()) return false;
      const auto next = static_cast<uint32_t>(units[++i]);
      if (next < 0xDC00 || next > 0xDFFF) return false;
    }
  }
  return true;
}

void check(const kavri::Reply& r, const kavri::InputSession& session) {
  if (!wholeUtf16(r.typed)) std::abort();
  if (session.pageCount() < 1 || session.page() < 0 || session.page() >= session.pageCount())
    std::abort();
  if (r.window == kavri::WindowChange::show) {
    const kavri::Layout& l = r.view.layout;
    if (l.labels.size() > 9 || l.page < 0 || l.page >= l.pageCount) std::abort();
  }
}

// Held modifiers and the clock of one run of key events.
struct Keyboard {
  bool shift = false;
  bool ctrl = false;
  bool caps = false;
  uint64_t clock = 100000;

  KeyEvent event(uint32_t key, bool down) const {
    KeyEvent ev;
    ev.vk = key;
    ev.down = down;
    ev.shift = shift;
    ev.capsLock = caps;
    ev.numLock = true;
    ev.modifier = ctrl;
    ev.timeMs = clock;
    return ev;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Long enough for a sentence, an edit and a page or two; longer inputs add little.
  constexpr size_t kMaxKeys = 400;
  World& w = world();
  w.eng.settings().scheme = kavri::PinyinScheme::quanpin;
  kavri::InputSession session(w.eng, w.symbols);
  Keyboard kb;
  auto press = [&](uint32_t key) {
    check(session.handle(kb.event(key, true)), session);
    kb.clock += 30;
    check(session.handle(kb.event(key, false)), session);
  };
  for (size_t i = 0; i < size && i < kMaxKeys; ++i) {
    const uint8_t b = data[i];
    // The gap before the key: mostly typing speed, now and then a pause that ends a Shift
    // tap's or an Alt sequence's time.
    kb.clock += (b & 0x80) && (b & 0x07) == 0 ? 3000 : 40 + (b & 0x07) * 40;
    if (b < 0x80) {
      press('A' + b % 26);
      continue;
    }
    const uint8_t c = b & 0x7F;
    if (c < 100) {
      press(kOtherKeys[c % std::size(kOtherKeys)]);
    } else if (c < 108) {
      // Shift: a tap (down and up alone), or held over the next keys.
      kb.shift = !kb.shift;
      check(session.handle(kb.event(vk::kLShift, kb.shift)), session);
    } else if (c < 114) {
      kb.ctrl = !kb.ctrl;
      check(session.handle(kb.event(kVkCtrl, kb.ctrl)), session);
    } else if (c < 120) {
      press(vk::kLMenu);
    } else if (c < 124) {
      kb.caps = !kb.caps;
      press(kVkCapital);
    } else if (c == 127) {
      // The next scheme: double pinyin's keys through the same states.
      auto& scheme = w.eng.settings().scheme;
      scheme = static_cast<kavri::PinyinScheme>((static_cast<int>(scheme) + 1) % 7);
    } else {
      check(session.turnPage(c & 1 ? 1 : -1), session);
    }
  }
  // The next input starts from the same state and words: what this one learned goes.
  if (w.eng.editMode()) w.eng.endEdit();
  w.eng.takePendingCommit();
  w.symbols.symbolEnd();
  w.eng.reset();
  w.eng.forgetAllLearned();
  return 0;
}
