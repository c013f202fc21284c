/*
 * Turns the raw command line into a MainOptions record and then picks the one remote-control step
 * to serve. Nothing is tokenized: each option is looked up as a substring of the whole line, so
 * the order of options does not matter. A value starts right behind its "=", and the code that
 * reads it decides where it ends. planRemote works on the finished record and reaches outside only
 * through mainWindowExists.
 */
#include "front/main_options.h"

#include <algorithm>
#include <climits>

namespace kavri {
namespace {

bool contains(std::wstring_view line, std::wstring_view option) {
  return line.find(option) != std::wstring_view::npos;
}

// Text after the first occurrence of option, or nothing when it does not occur.
bool valueAfter(std::wstring_view line, std::wstring_view option, std::wstring_view& value) {
  size_t at = line.find(option);
  if (at == std::wstring_view::npos) return false;
  value = line.substr(at + option.size());
  return true;
}

// True when `option` occurs somewhere that is not the start of `longer` (which begins with
// option): "--demo-del" beside "--demo-delay=", "--userdir" beside "--userdir=".
bool containsApartFrom(std::wstring_view line, std::wstring_view option, std::wstring_view longer) {
  // The search resumes one unit after each hit, so "--demo-delay=5 --demo-del" skips the hit at 0
  // and succeeds at 15. Near the end of the line substr is shorter than longer and therefore
  // compares unequal, which counts as a hit.
  for (size_t at = line.find(option); at != std::wstring_view::npos;
       at = line.find(option, at + 1)) {
    if (line.substr(at, longer.size()) != longer) return true;
  }
  return false;
}

bool isBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

int wtoiSaturating(std::wstring_view s) {
  size_t i = 0;
  while (i < s.size() && (isBlank(s[i]) || (s[i] >= L'\n' && s[i] <= L'\r'))) ++i;
  bool negative = false;
  // One sign at most is consumed, so "--5" finds no digit and gives 0.
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
  long long value = 0;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    // Capping after each digit keeps value from overflowing however many digits follow. The cap is
    // one above INT_MAX so that "-2147483648" still reaches INT_MIN exactly; without the sign it
    // clamps to 2147483647.
    value = std::min<long long>(value * 10 + (s[i] - L'0'), static_cast<long long>(INT_MAX) + 1);
  }
  return static_cast<int>(std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX));
}

std::string optionLetters(std::wstring_view value) {
  std::string letters;
  for (wchar_t c : value) {
    // The blank ends the value and so keeps a following option's letters out: "Dy2d --quit" gives
    // "dyd".
    if (isBlank(c)) break;
    if (c >= L'a' && c <= L'z') letters.push_back(static_cast<char>(c));
    if (c >= L'A' && c <= L'Z') letters.push_back(static_cast<char>(c - L'A' + L'a'));
  }
  return letters;
}

MainOptions parseMainOptions(std::wstring_view line) {
  MainOptions o;
  std::wstring_view value;
  o.demoIpc = contains(line, L"--demo-ipc");
  o.demoSymbolIpc = contains(line, L"--demo-symbol-ipc");
  o.demoSymbolEnd = contains(line, L"--demo-symbol-end");
  o.quit = contains(line, L"--quit");
  if ((o.symbolProbe = valueAfter(line, L"--symbol-probe=", value))) {
    o.symbolProbeInput = optionLetters(value);
  }
  o.uiaProbe = contains(line, L"--uia-probe");
  o.waitStart = contains(line, L"--wait-start");
  // Kept raw, with quotes and environment variables still in it; resolveUserDir expands and trims
  // it.
  if ((o.userDirGiven = valueAfter(line, L"--userdir=", value))) o.userDirValue = value;
  o.config = contains(line, L"--config");
  o.learn = contains(line, L"--learn");
  o.userDirWindow = containsApartFrom(line, L"--userdir", L"--userdir=");
  o.demoCand = contains(line, L"--demo-cand");
  if ((o.demoDelayGiven = valueAfter(line, L"--demo-delay=", value)))
    o.demoDelayMs = wtoiSaturating(value);
  o.demoDel = containsApartFrom(line, L"--demo-del", L"--demo-delay=");
  o.demoStroke = contains(line, L"--demo-stroke");
  o.demoRad = contains(line, L"--demo-rad");
  o.demoDate = contains(line, L"--demo-date");
  if ((o.demoSymbol = valueAfter(line, L"--demo-symbol=", value))) {
    o.demoSymbolInput = optionLetters(value);
  }
  o.demoImportErrors = contains(line, L"--demo-imperr");
  o.minimized = contains(line, L"--minimized");
  return o;
}

RemoteStep planRemote(const MainOptions& o, const std::function<bool()>& mainWindowExists) {
  // The flag is tested first, so the window is looked for only on request. Without a window the
  // later options still get their turn: "--demo-ipc --quit" then gives quitNothing.
  if (o.demoIpc && mainWindowExists()) return {RemoteAction::postDemoCand, 0};
  if (o.demoSymbolIpc && mainWindowExists()) {
    return {RemoteAction::postDemoSymbol, o.demoSymbolEnd ? 1u : 0u};
  }
  // Unlike the demo options, "--quit" returns in both cases, so it cannot fall through to a
  // start-up.
  if (o.quit)
    return {mainWindowExists() ? RemoteAction::quitRunning : RemoteAction::quitNothing, 0};
  if (o.symbolProbe) return {RemoteAction::symbolProbe, 0};
  if (o.uiaProbe) return {RemoteAction::uiaProbe, 0};
  return {};
}

}  // namespace kavri
