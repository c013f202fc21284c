// Demonstration states of the input session: the states a user reaches by typing, put in
// place without keys for screenshots and tests, so that the next real key goes on from
// them like from any other.
#include "core/engine.h"
#include "core/symbol.h"
#include "front/hook_session.h"
#include "front/main_demo.h"

namespace kavri {

Reply InputSession::demo(const DemoRequest& r) {
  beginReply();
  if (r.kind == DemoKind::symbolsEnd) {
    if (sym_.symbolMode()) hide();
    return finishReply(KeyAction::swallow);
  }
  if (!chineseMode_) {
    chineseMode_ = true;
    reply_.modeChanged = true;
  }
  // Not typed anywhere: the state belongs to the window the next key goes to.
  target_ = nullptr;
  switch (r.kind) {
    case DemoKind::composition:
    case DemoKind::radicalFilter:
      // Symbol and stroke mode take the keys before the composition: leave them, as Esc
      // would, or the window would go on showing them.
      if (sym_.symbolMode()) sym_.symbolEnd();
      if (eng_.strokeMode()) eng_.strokeEnd();
      eng_.input(r.letters);
      if (r.kind == DemoKind::radicalFilter && eng_.beginRadicalFilter())
        eng_.setRadicalKey(r.radicalKey);
      deleteMode_ = r.deleteMode;
      break;
    case DemoKind::strokes:
      if (sym_.symbolMode()) sym_.symbolEnd();
      eng_.strokeBegin();
      for (char c : r.letters) eng_.strokeAdd(c);
      break;
    case DemoKind::symbols:
      if (!sym_.symbolLoaded()) return finishReply(KeyAction::swallow);
      sym_.symbolBegin();
      for (char c : r.letters) sym_.symbolAdd(c);
      break;
    case DemoKind::symbolsEnd:
      break;
  }
  update();
  return finishReply(KeyAction::swallow);
}

}  // namespace kavri
