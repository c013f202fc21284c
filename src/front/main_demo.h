// The demonstration and diagnostic modes of kavri.exe, without the system calls: which
// visible states the command line and the two demo messages ask for, and the report of the
// caret probe. The states themselves are ordinary input-session states (InputSession::demo),
// so the next real key continues from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavri {

struct MainOptions;

// What the demonstrations type: a composition with a page of words, three strokes, a
// composition narrowed by a radical initial, the initials that offer today's date, and the
// symbol letters of the symbol message.
inline constexpr char kDemoComposition[] = "dabu";
inline constexpr char kDemoStrokes[] = "hhs";
inline constexpr char kDemoRadicalInput[] = "li";
inline constexpr char kDemoRadicalKey = 'w';
inline constexpr char kDemoDateInput[] = "rq";
inline constexpr char kDemoSymbolMessageInput[] = "dydy";

enum class DemoKind {
  composition,    // pinyin letters, optionally in delete mode
  strokes,        // stroke mode with stroke letters
  radicalFilter,  // pinyin letters with the radical filter on one initial
  symbols,        // symbol mode with its letters (nothing when the table is not loaded)
  symbolsEnd,     // leaves symbol mode and hides the window (nothing outside symbol mode)
};

struct DemoRequest {
  DemoKind kind = DemoKind::composition;
  std::string letters;
  char radicalKey = 0;
  bool deleteMode = false;
  // When set, the composition demo waits this many milliseconds on a timer first.
  std::optional<unsigned> delayMs;

  bool operator==(const DemoRequest&) const = default;
};

DemoRequest compositionDemo(bool deleteMode);

// The demo states after start-up, in the order they are applied. "--demo-imperr" opens a
// window of its own and is not among them.
std::vector<DemoRequest> startupDemos(const MainOptions& options);

// The demo message `msg` with `wParam` (kMsgDemoCand, kMsgDemoSymbol of main_options.h);
// nullopt for any other message or an unknown wParam.
std::optional<DemoRequest> demoMessageRequest(unsigned msg, uintptr_t wParam);

// The caret probe ("--uia-probe"): three caret queries for the foreground window.
inline constexpr int kUiaProbeQueries = 3;
inline constexpr unsigned kUiaProbeWaitMs = 500;
inline constexpr size_t kUiaProbeClassMax = 128;   // units of the class name buffer
inline constexpr size_t kUiaProbeReportMax = 768;  // units of the report buffer

struct UiaProbeQuery {
  uint64_t ms = 0;
  std::string strategy;  // reported after the query
};

struct UiaProbe {
  uint64_t foreground = 0;  // the window handle's value, 0 without a foreground window
  std::wstring className;
  bool ok = false;  // the last query found a point
  long x = 0;       // that point
  long y = 0;
  std::array<UiaProbeQuery, kUiaProbeQueries> queries;
  long mouseX = 0;
  long mouseY = 0;
};

// The content of uia_probe.txt (UTF-8, LF line ends).
std::string uiaProbeReport(const UiaProbe& probe);
// 0 when the last query found a point.
int uiaProbeExitCode(const UiaProbe& probe);

}  // namespace kavri
