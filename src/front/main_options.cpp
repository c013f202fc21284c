#include "front/main_options.h"

#include <algorithm>
#include <climits>

namespace kavri {
namespace {

using Args = std::vector<std::wstring>;

bool has(const Args& args, std::wstring_view option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// The index of the first argument that starts with option, or args.size().
size_t withPrefix(const Args& args, std::wstring_view option) {
  for (size_t i = 0; i < args.size(); ++i)
    if (std::wstring_view(args[i]).starts_with(option)) return i;
  return args.size();
}

// The value of the first argument that starts with option; false when none does.
bool valueOf(const Args& args, std::wstring_view option, std::wstring& value) {
  const size_t at = withPrefix(args, option);
  if (at == args.size()) return false;
  value = args[at].substr(option.size());
  return true;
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

MainOptions parseMainOptions(const Args& args) {
  MainOptions o;
  std::wstring value;
  o.demoIpc = has(args, L"--demo-ipc");
  o.demoSymbolIpc = has(args, L"--demo-symbol-ipc");
  o.demoSymbolEnd = has(args, L"--demo-symbol-end");
  o.quit = has(args, L"--quit");
  if ((o.symbolProbe = valueOf(args, L"--symbol-probe=", value)))
    o.symbolProbeInput = optionLetters(value);
  o.uiaProbe = has(args, L"--uia-probe");
  o.waitStart = has(args, L"--wait-start");
  constexpr std::wstring_view kUserDir = L"--userdir=";
  if (const size_t at = withPrefix(args, kUserDir); at < args.size()) {
    o.userDirGiven = true;
    o.userDirValue = args[at].substr(kUserDir.size());
    // A path with blanks given without quotes reaches us in pieces.
    for (size_t i = at + 1; i < args.size() && !args[i].starts_with(L"--"); ++i) {
      if (!o.userDirValue.empty()) o.userDirValue += L' ';
      o.userDirValue += args[i];
    }
  }
  o.config = has(args, L"--config");
  o.learn = has(args, L"--learn");
  o.userDirWindow = has(args, L"--userdir");
  o.settings = has(args, L"--settings");
  o.demoCand = has(args, L"--demo-cand");
  if ((o.demoDelayGiven = valueOf(args, L"--demo-delay=", value)))
    o.demoDelayMs = wtoiSaturating(value);
  o.demoDel = has(args, L"--demo-del");
  o.demoStroke = has(args, L"--demo-stroke");
  o.demoRad = has(args, L"--demo-rad");
  o.demoDate = has(args, L"--demo-date");
  if ((o.demoSymbol = valueOf(args, L"--demo-symbol=", value)))
    o.demoSymbolInput = optionLetters(value);
  o.demoImportErrors = has(args, L"--demo-imperr");
  o.minimized = has(args, L"--minimized");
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
