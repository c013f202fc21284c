#include "win/main_demo.h"

#include "core/symbol.h"
#include "front/main_demo.h"
#include "front/main_options.h"
#include "front/main_texts.h"
#include "win/handles.h"
#include "win/main_app.h"
#include "win/main_system.h"
#include "win/uia_caret.h"

namespace kavri {

namespace {

// The delayed demo fires at most once per process, in the delete mode asked for at start.
bool g_demoFired = false;
bool g_demoDel = false;

void showDemo(const DemoRequest& request) {
  applyReply(appRoot().session.demo(request));
}

// The window then opens beside whatever has the focus when the timer fires.
void CALLBACK demoCandTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_demoFired) return;
  g_demoFired = true;
  showDemo(compositionDemo(g_demoDel));
}

// Replaces the file `name` beside the executable with bytes, written as they are.
void writeReport(const wchar_t* name, const std::string& bytes) {
  UniqueHandle file(CreateFileW((exeDir() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file)
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void runStartupDemos(const MainOptions& options) {
  for (const DemoRequest& request : startupDemos(options)) {
    if (!request.delayMs) {
      showDemo(request);
      continue;
    }
    g_demoDel = request.deleteMode;
    SetTimer(nullptr, 0, *request.delayMs, demoCandTimer);
  }
}

bool handleDemoMessage(UINT msg, WPARAM wParam) {
  if (msg != kMsgDemoCand && msg != kMsgDemoSymbol) return false;
  if (const std::optional<DemoRequest> request = demoMessageRequest(msg, wParam))
    showDemo(*request);
  return true;
}

int writeSymbolProbe(const std::string& letters) {
  Symbols symbols;
  symbols.symbolLoad(wideToUtf8(exeDir() + L"\\data"));
  writeReport(L"symbol_probe.txt", symbolProbeReport(symbols, letters));
  return symbols.symbolLoaded() ? 0 : 1;
}

int writeUiaProbe() {
  UiaProbe probe;
  // Typically the window the probe was started from.
  HWND fg = GetForegroundWindow();
  probe.foreground = reinterpret_cast<uintptr_t>(fg);
  if (fg) {
    wchar_t name[kUiaProbeClassMax] = {};
    const int n = GetClassNameW(fg, name, static_cast<int>(kUiaProbeClassMax));
    if (n > 0) probe.className.assign(name, static_cast<size_t>(n));
  }
  // A cold query, then the retry or cache behaviour, then the cache hit.
  for (UiaProbeQuery& query : probe.queries) {
    POINT pt{};
    const ULONGLONG start = GetTickCount64();
    probe.ok = uiaCaretPoint(fg, &pt, kUiaProbeWaitMs);
    query.ms = GetTickCount64() - start;
    query.strategy = uiaLastStrategy();
    if (probe.ok) {
      probe.x = pt.x;
      probe.y = pt.y;
    }
  }
  POINT mouse{};
  if (GetCursorPos(&mouse)) {
    probe.mouseX = mouse.x;
    probe.mouseY = mouse.y;
  }
  writeReport(L"uia_probe.txt", uiaProbeReport(probe));
  return uiaProbeExitCode(probe);
}

}  // namespace kavri
