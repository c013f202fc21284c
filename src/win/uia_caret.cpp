#include "win/uia_caret.h"

#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "front/uia_caret_query.h"
#include "front/uia_caret_state.h"
#include "win/main_app.h"
#include "win/uia_defs.h"

namespace kavri {

namespace {

// Owns one COM reference.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // Drops the held reference first, because the callee overwrites the pointer without releasing
  // what was there.
  T** put() {
    reset();
    return &p_;
  }
  // For QueryInterface and CoCreateInstance, which write through void**. The compiler cannot check
  // the match, so the IID passed alongside must be the one of T.
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  ~Bstr() { SysFreeString(s_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  // Unlike ComPtr::put, this frees nothing first, so a Bstr is to be filled once.
  BSTR* put() { return &s_; }
  BSTR get() const { return s_; }

 private:
  BSTR s_ = nullptr;
};

class WinSync : public CaretSync {
 public:
  WinSync() {
    InitializeCriticalSection(&cs_);
    InitializeConditionVariable(&cv_);
  }
  void lock() override { EnterCriticalSection(&cs_); }
  void unlock() override { LeaveCriticalSection(&cs_); }
  // Must be called with the lock held: the critical section is released during the sleep and taken
  // again before the return. The result is dropped, so a timeout, a wake and a spurious wake look
  // alike and the caller has to test its condition again.
  void wait(uint32_t ms) override {
    SleepConditionVariableCS(&cv_, &cs_, ms == kWaitForever ? INFINITE : ms);
  }
  void wakeAll() override { WakeAllConditionVariable(&cv_); }
  uint64_t now() override { return GetTickCount64(); }

 private:
  CRITICAL_SECTION cs_;
  CONDITION_VARIABLE cv_;
};

// Set on the GUI thread after the worker has started; read by the worker.
std::atomic<HWND> s_answerWindow{nullptr};
std::atomic<UINT> s_answerMessage{0};

class WinHost : public CaretHost {
 public:
  void answered(CaretWindow) override {
    if (HWND target = s_answerWindow.load()) PostMessageW(target, s_answerMessage.load(), 0, 0);
  }
  bool isForegroundOrItsRoot(CaretWindow w) override {
    HWND fg = GetForegroundWindow();
    if (!fg) return false;
    return w == fg || w == GetAncestor(fg, GA_ROOT);
  }
  void log(const std::string& line) override { dbgLogA("%s", line.c_str()); }
};

// Process-wide locator, created once and never destroyed: the worker may still run
// while the process exits.
struct Locator {
  // The sync and the host stand before the state, whose initialiser takes both by reference:
  // members are built in declaration order.
  WinSync sync;
  WinHost host;
  CaretLocatorState state{sync, host};
};
// Set in initOnce before the worker thread is created, so workerMain can read it without a lock.
Locator* s_locator = nullptr;

// First line of a range's bounding rectangles, when it has a visible extent.
bool rectOfRange(uia::IUIAutomationTextRange* range, CaretRect& out) {
  SAFEARRAY* rects = nullptr;
  if (FAILED(range->GetBoundingRectangles(&rects)) || !rects) return false;
  bool ok = false;
  LONG upper = -1;
  double* values = nullptr;
  // The array holds doubles, four per line of text: left, top, width, height. An upper bound of 3
  // is thus one whole rectangle, and an empty array, as for a collapsed range, fails here.
  if (SUCCEEDED(SafeArrayGetUBound(rects, 1, &upper)) && upper >= 3 &&
      SUCCEEDED(SafeArrayAccessData(rects, reinterpret_cast<void**>(&values)))) {
    // Each value is cut to a whole number before the sum: 100.6, 200.2, 1.9, 18 gives {100, 200,
    // 101, 218}. A width below 1 becomes 0 and counts as no extent.
    const long x = static_cast<long>(values[0]);
    const long y = static_cast<long>(values[1]);
    const long w = static_cast<long>(values[2]);
    const long h = static_cast<long>(values[3]);
    // The data must be unlocked before SafeArrayDestroy, which refuses a locked array.
    SafeArrayUnaccessData(rects);
    if (w > 0 && h > 0) {
      out = {x, y, x + w, y + h};
      ok = true;
    }
  }
  SafeArrayDestroy(rects);
  return ok;
}

// The desktop's focused element as seen through UI Automation, for one window.
class ComProbe : public CaretElementProbe {
 public:
  // Borrows the automation object, which must outlive the probe. The methods build on each other:
  // samePid fills element_, hasTextPattern fills text_ and hasSelection fills selection_. Later
  // methods use these without a null check, so each may run only after the one that fills its
  // pointer returned true.
  ComProbe(uia::IUIAutomation* uia, HWND window) : uia_(uia), window_(window) {}

  bool samePid() override {
    DWORD pid = 0;
    GetWindowThreadProcessId(window_, &pid);
    if (pid == 0 || FAILED(uia_->GetFocusedElement(element_.put())) || !element_) return false;
    int elementPid = 0;
    return SUCCEEDED(element_->get_CurrentProcessId(&elementPid)) &&
           static_cast<DWORD>(elementPid) == pid;
  }
  bool isPassword() override {
    BOOL password = FALSE;
    return SUCCEEDED(element_->get_CurrentIsPassword(&password)) && password;
  }
  bool controlType(long& type) override {
    return SUCCEEDED(element_->get_CurrentControlType(&type));
  }
  bool elementRect(CaretRect& r) override {
    RECT rc{};
    if (FAILED(element_->get_CurrentBoundingRectangle(&rc))) return false;
    r = {rc.left, rc.top, rc.right, rc.bottom};
    return true;
  }
  bool windowRect(CaretRect& r) override {
    RECT rc{};
    if (!GetWindowRect(window_, &rc)) return false;
    r = {rc.left, rc.top, rc.right, rc.bottom};
    return true;
  }
  bool hasTextPattern() override {
    ComPtr<IUnknown> unknown;
    if (FAILED(element_->GetCurrentPattern(uia::kTextPatternId, unknown.put())) || !unknown) {
      return false;
    }
    return SUCCEEDED(unknown->QueryInterface(uia::kIidTextPattern, text_.putVoid())) && text_;
  }
  bool textStart(bool& hasText, uint16_t& first) override {
    Bstr value;
    if (!readText(value)) return false;
    const UINT len = value.get() ? SysStringLen(value.get()) : 0;
    hasText = len > 0;
    first = hasText ? static_cast<uint16_t>(value.get()[0]) : 0;
    return true;
  }
  bool hasSelection() override {
    ComPtr<uia::IUIAutomationTextRangeArray> ranges;
    int length = 0;
    if (FAILED(text_->GetSelection(ranges.put())) || !ranges ||
        FAILED(ranges->get_Length(&length)) || length <= 0) {
      return false;
    }
    return SUCCEEDED(ranges->GetElement(0, selection_.put())) && selection_;
  }
  bool selectionRect(CaretRect& r) override { return rectOfRange(selection_.get(), r); }
  bool prevCharRect(CaretRect& r) override {
    ComPtr<uia::IUIAutomationTextRange> range;
    int moved = 0;
    return SUCCEEDED(selection_->Clone(range.put())) && range &&
           SUCCEEDED(
               range->MoveEndpointByUnit(uia::kEndpointEnd, uia::kUnitCharacter, -1, &moved)) &&
           SUCCEEDED(range->ExpandToEnclosingUnit(uia::kUnitCharacter)) &&
           rectOfRange(range.get(), r);
  }
  bool atCharRect(CaretRect& r) override {
    ComPtr<uia::IUIAutomationTextRange> range;
    return SUCCEEDED(selection_->Clone(range.put())) && range &&
           SUCCEEDED(range->ExpandToEnclosingUnit(uia::kUnitCharacter)) &&
           rectOfRange(range.get(), r);
  }

 private:
  // The value pattern when the element has one (cheap), else the document's first unit.
  bool readText(Bstr& out) {
    ComPtr<IUnknown> unknown;
    if (SUCCEEDED(element_->GetCurrentPattern(uia::kValuePatternId, unknown.put())) && unknown) {
      ComPtr<uia::IUIAutomationValuePattern> value;
      if (FAILED(unknown->QueryInterface(uia::kIidValuePattern, value.putVoid())) || !value) {
        return false;
      }
      return SUCCEEDED(value->get_CurrentValue(out.put()));
    }
    // Needs text_, so hasTextPattern must have succeeded. The limit of 1 avoids fetching a whole
    // document just to look at its start.
    ComPtr<uia::IUIAutomationTextRange> doc;
    return SUCCEEDED(text_->get_DocumentRange(doc.put())) && doc &&
           SUCCEEDED(doc->GetText(1, out.put()));
  }

  uia::IUIAutomation* uia_;
  HWND window_;
  ComPtr<uia::IUIAutomationElement> element_;
  ComPtr<uia::IUIAutomationTextPattern> text_;
  ComPtr<uia::IUIAutomationTextRange> selection_;
};

DWORD WINAPI workerMain(void*) {
  CaretLocatorState& state = s_locator->state;
  // The multithreaded apartment suits a thread that sleeps in waitForWork and pumps no messages,
  // which a single-threaded apartment would require.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ComPtr<uia::IUIAutomation> uia;
  const HRESULT created =
      SUCCEEDED(init) ? CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                         uia::kIidIUIAutomation, uia.putVoid())
                      : init;
  if (FAILED(created) || !uia) {
    dbgLogA("UIA unavailable hr=0x%08lX", static_cast<unsigned long>(created));
    state.workerFailed();
    return 0;
  }
  {
    // Loads UI Automation before the first real request needs it.
    ComPtr<uia::IUIAutomationElement> warm;
    uia->GetFocusedElement(warm.put());
  }
  for (;;) {
    const CaretLocatorState::Request r = state.waitForWork();
    const uint64_t start = GetTickCount64();
    // A new probe for each request, so no element or selection of an earlier query carries over.
    ComProbe probe(uia.get(), static_cast<HWND>(const_cast<void*>(r.window)));
    const CaretQueryResult res = runCaretQuery(probe);
    state.publish(r, res, GetTickCount64() - start);
  }
}

BOOL CALLBACK initOnce(PINIT_ONCE, void*, void**) {
  s_locator = new Locator();
  HANDLE thread = CreateThread(nullptr, 0, workerMain, nullptr, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
  } else {
    s_locator->state.workerFailed();
  }
  // Success is reported even without a thread: the locator exists, is marked as failed, and the
  // start is not tried again.
  return TRUE;
}

// Threads that arrive during the first call block until initOnce has finished, so s_locator is set
// on return.
CaretLocatorState& ensureInit() {
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  InitOnceExecuteOnce(&once, initOnce, nullptr, nullptr);
  return s_locator->state;
}

}  // namespace

bool uiaCaretPoint(HWND hwnd, POINT* out, DWORD waitMs) {
  if (!hwnd || !out) return false;
  CaretPt pt;
  if (!ensureInit().caretPoint(hwnd, pt, waitMs)) return false;
  out->x = pt.x;
  out->y = pt.y;
  return true;
}

bool uiaCaretPointNow(HWND hwnd, POINT* out) {
  if (!hwnd || !out) return false;
  CaretPt pt;
  if (!ensureInit().caretPointNow(hwnd, pt)) return false;
  out->x = pt.x;
  out->y = pt.y;
  return true;
}

void uiaSetAnswerTarget(HWND window, UINT message) {
  s_answerMessage.store(message);
  s_answerWindow.store(window);
}

bool uiaPasswordFocus(HWND hwnd) {
  return ensureInit().passwordFocus(hwnd);
}

void uiaOnFocusChange(HWND hwnd) {
  if (!hwnd) return;
  HWND root = GetAncestor(hwnd, GA_ROOT);
  ensureInit().onFocusChange(root ? root : hwnd);
}

void uiaWarmup() {
  ensureInit();
}

const char* uiaLastStrategy() {
  CaretLocatorState& state = ensureInit();
  // The pointer is used after the unlock, so the string it names must outlive the lock.
  s_locator->sync.lock();
  const char* strategy = state.lastStrategy();
  s_locator->sync.unlock();
  return strategy;
}

void CALLBACK fgFocusProc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD,
                          DWORD) {
  // Every change of the foreground window, the debounce's repeats included, reaches the
  // session, after whatever key is being handled: a composition belongs to its window.
  if (event == EVENT_SYSTEM_FOREGROUND && idObject == OBJID_WINDOW && idChild == CHILDID_SELF &&
      hwnd) {
    if (HWND main = appRoot().mainWindow; main && hwnd != main)
      PostMessageW(main, kMsgForegroundChanged, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  static FocusEventFilter s_filter;
  std::string dropLine;
  const auto verdict = s_filter.check(event, hwnd, idObject, idChild, GetTickCount64(), dropLine);
  if (verdict == FocusEventFilter::Verdict::drop) dbgLogA("%s", dropLine.c_str());
  if (verdict != FocusEventFilter::Verdict::pass) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  dbgLogA("%s", FocusEventFilter::passLine(event, hwnd, idObject, idChild, pid).c_str());
  // Our own windows (the management windows) must not disturb the cache.
  if (pid != GetCurrentProcessId()) uiaOnFocusChange(hwnd);
}

void dbgLogA(const char* format, ...) {
  // Read once, at the first call, so setting the variable later has no effect. The zero size only
  // asks for the length, which counts the terminator, so a variable set to nothing enables the log
  // too.
  static const bool s_enabled = GetEnvironmentVariableA("KAVRI_DBG", nullptr, 0) != 0;
  if (!s_enabled) return;
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::wstring file(path, n);
  const size_t slash = file.rfind(L'\\');
  if (slash == std::wstring::npos) return;
  file.resize(slash + 1);
  file += L"kavri_dbg.log";
  FILE* f = _wfopen(file.c_str(), L"a");
  if (!f) return;
  // The low 24 bits of the millisecond clock keep the stamp short; it starts over after 16,777,216
  // ms, about 4 hours 39 minutes.
  std::fprintf(f, "[%llu] ", static_cast<unsigned long long>(GetTickCount64() & 0xFFFFFF));
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace kavri
