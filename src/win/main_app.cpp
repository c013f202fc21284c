#include "win/main_app.h"

#include <chrono>
#include <memory>

#include "win/candidate.h"
#include "win/hook.h"
#include "win/main_tray.h"
#include "win/stand_aside_win.h"
#include "win/uia_caret.h"

namespace kavri {

namespace {

// Long enough for a slow disk, short enough that a file a synchronisation client holds
// does not keep a closing program around.
constexpr std::chrono::milliseconds kSaveWaitOnExit{3000};

std::unique_ptr<SaveWriter> s_writer;
bool s_stopped = false;  // no save after the last one at exit

SaveWriter& writer() {
  if (!s_writer) {
    // A copy of the engine's file access: the writer thread must not reach into the engine.
    s_writer =
        std::make_unique<SaveWriter>([io = appRoot().engine.fileIo()](const UserDataSave& save) {
          return writeUserData(save, nullptr, io);
        });
  }
  return *s_writer;
}

}  // namespace

AppRoot& appRoot() {
  static AppRoot* root = new AppRoot();  // never destroyed: the hook may run until exit
  return *root;
}

namespace {

bool s_cannotType = false;
HWND s_checkedWindow = nullptr;  // the window the integrity check last looked at

// The foreground timer runs only while a change of the foreground window matters.
void watchForeground() {
  HWND main = appRoot().mainWindow;
  if (!main) return;
  if (appRoot().session.inputActive() || s_cannotType)
    SetTimer(main, kTimerForeground, kForegroundPollMs, nullptr);
  else
    KillTimer(main, kTimerForeground);
}

}  // namespace

void applyReply(const Reply& reply) {
  for (const std::string& line : reply.log) dbgLogA("%s", line.c_str());
  if (reply.window == WindowChange::hide) candHide();
  if (!reply.typed.empty()) typeUnits(reply.typed);
  if (reply.window == WindowChange::show) candShow(reply.view);
  if (reply.modeChanged) updateTrayTip();
  if (reply.saveDue) {
    if (appRoot().mainWindow) PostMessageW(appRoot().mainWindow, kMsgSaveDue, 0, 0);
  }
  if (reply.window != WindowChange::none) watchForeground();
}

void foregroundChanged(HWND window) {
  if (!window || window == appRoot().mainWindow) return;
  // Without a window of its own (a demonstration) the state waits for the first key's.
  const TargetWindow target = appRoot().session.targetWindow();
  if (target && window != target) applyReply(appRoot().session.focusMoved(window));
  if (window != s_checkedWindow) {
    s_checkedWindow = window;
    s_cannotType = cannotTypeIn(window);
    dbgLogA("FG window=%p cannot-type=%d", static_cast<void*>(window), s_cannotType ? 1 : 0);
    traySetCannotType(s_cannotType);
  }
  watchForeground();
}

bool foregroundAboveUs() {
  return s_cannotType;
}

void turnCandidatePage(int delta) {
  applyReply(appRoot().session.turnPage(delta));
}

void setChineseMode(bool on) {
  applyReply(appRoot().session.setChineseMode(on));
}

void scheduleSave() {
  if (s_stopped) return;
  Engine& engine = appRoot().engine;
  SaveWriter& w = writer();
  if (w.takeUserFileWritten()) engine.noteSaved(true);
  if (std::optional<UserDataSave> save = engine.prepareSave()) w.submit(std::move(*save));
}

bool saveAndWait() {
  if (s_stopped) return false;
  scheduleSave();
  const bool written = writer().flush(kSaveWaitOnExit);
  if (writer().takeUserFileWritten()) appRoot().engine.noteSaved(true);
  return written;
}

void stopSaving() {
  saveAndWait();
  s_stopped = true;
  s_writer.reset();
}

}  // namespace kavri
