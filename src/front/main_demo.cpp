/*
 * Turns demonstration switches and window messages into demo requests, and formats the result of a
 * UI Automation probe. Startup options can yield several requests, in a fixed order, while a
 * message yields one or none. The requests are plain data: nothing is run here. The probe half is
 * separate and gives a text report and a process exit code from the same probe record.
 */
#include "front/main_demo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "core/utf.h"
#include "front/main_options.h"

namespace kavri {

namespace {

DemoRequest composition(std::string letters, bool deleteMode = false) {
  DemoRequest r;
  r.kind = DemoKind::composition;
  r.letters = std::move(letters);
  r.deleteMode = deleteMode;
  return r;
}

// Widens byte by byte, which is right for ASCII alone; text that may hold other characters goes
// through utf16FromUtf8.
std::wstring widen(std::string_view ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

DemoRequest compositionDemo(bool deleteMode) {
  return composition(kDemoComposition, deleteMode);
}

std::vector<DemoRequest> startupDemos(const MainOptions& o) {
  std::vector<DemoRequest> demos;
  if (o.demoCand) {
    // The delete-mode option has an effect only together with the candidate demo. Without a given
    // delay the request keeps its default; a given -5 becomes 0.
    DemoRequest r = compositionDemo(o.demoDel);
    // A negative delay would become a wait of weeks as a timer's unsigned period.
    if (o.demoDelayGiven) r.delayMs = static_cast<unsigned>(std::max(o.demoDelayMs, 0));
    demos.push_back(std::move(r));
  }
  if (o.demoStroke) {
    DemoRequest r;
    r.kind = DemoKind::strokes;
    r.letters = kDemoStrokes;
    demos.push_back(std::move(r));
  }
  if (o.demoRad) {
    DemoRequest r;
    r.kind = DemoKind::radicalFilter;
    r.letters = kDemoRadicalInput;
    r.radicalKey = kDemoRadicalKey;
    demos.push_back(std::move(r));
  }
  if (o.demoDate) demos.push_back(composition(kDemoDateInput));
  if (o.demoSymbol) {
    DemoRequest r;
    r.kind = DemoKind::symbols;
    r.letters = o.demoSymbolInput;
    demos.push_back(std::move(r));
  }
  return demos;
}

// The parameter must match exactly: for the symbol message 0 opens the demo and 1 ends it, and any
// other value gives no request.
std::optional<DemoRequest> demoMessageRequest(unsigned msg, uintptr_t wParam) {
  if (msg == kMsgDemoCand && wParam == 0) return compositionDemo(false);
  if (msg == kMsgDemoSymbol && wParam == 0) {
    DemoRequest r;
    r.kind = DemoKind::symbols;
    r.letters = kDemoSymbolMessageInput;
    return r;
  }
  if (msg == kMsgDemoSymbol && wParam == 1) {
    DemoRequest r;
    r.kind = DemoKind::symbolsEnd;
    return r;
  }
  return std::nullopt;
}

std::string uiaProbeReport(const UiaProbe& p) {
  // The handle as the Windows C runtime prints %p on 64 bits: 16 upper-case hex digits.
  char handle[32];
  std::snprintf(handle, sizeof handle, "%016" PRIX64, p.foreground);
  // A failed last query reports no point, whatever an earlier one found.
  const long x = p.ok ? p.x : 0;
  const long y = p.ok ? p.y : 0;
  std::string queries;
  // Two queries of 12 and 5 ms give "#0:12ms/" and " #1:5ms/", each followed by its strategy name.
  // The name is appended outside the fixed buffer, so its length cannot cut the entry.
  for (size_t i = 0; i < p.queries.size(); ++i) {
    char entry[96];
    std::snprintf(entry, sizeof entry, "%s#%zu:%" PRIu64 "ms/", i == 0 ? "" : " ", i,
                  p.queries[i].ms);
    queries += entry + p.queries[i].strategy;
  }
  char tail[160];
  std::snprintf(tail, sizeof tail, "\nok=%d\npoint=%ld,%ld\nqueries=", p.ok ? 1 : 0, x, y);
  char mouse[64];
  std::snprintf(mouse, sizeof mouse, "\nmouse=%ld,%ld\n", p.mouseX, p.mouseY);
  std::wstring report = widen("fg=0x") + widen(handle) + widen(" class=") + p.className +
                        widen(tail) + utf16FromUtf8(queries) + widen(mouse);
  // The report is formatted into a buffer of fixed size, its terminator included.
  if (report.size() >= kUiaProbeReportMax) report.resize(kUiaProbeReportMax - 1);
  return utf8FromUtf16(report);
}

int uiaProbeExitCode(const UiaProbe& probe) {
  return probe.ok ? 0 : 1;
}

}  // namespace kavri
