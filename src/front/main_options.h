// The command line of kavri.exe as a plain record: the line is split into arguments the way
// the system splits it (CommandLineToArgvW, in the Win32 glue), every option is a whole
// argument, and the remote-control options are served in a fixed order before anything
// else starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

struct MainOptions {
  // Served before start-up; each that applies ends the process.
  bool demoIpc = false;          // "--demo-ipc"
  bool demoSymbolIpc = false;    // "--demo-symbol-ipc"
  bool demoSymbolEnd = false;    // "--demo-symbol-end"
  bool quit = false;             // "--quit"
  bool symbolProbe = false;      // "--symbol-probe="
  std::string symbolProbeInput;  // its letters, lower-cased
  bool uiaProbe = false;         // "--uia-probe"

  bool waitStart = false;     // "--wait-start"
  bool userDirGiven = false;  // "--userdir="
  // The rest of that argument, and the arguments after it up to the next one that starts
  // with "--", joined by single blanks: an unquoted path with blanks is still one path.
  std::wstring userDirValue;
  bool minimized = false;  // "--minimized": no first-run welcome

  // Windows opened after start-up, in this order.
  bool config = false;         // "--config"
  bool learn = false;          // "--learn"
  bool userDirWindow = false;  // "--userdir"
  bool settings = false;       // "--settings"

  // Demonstration states after start-up.
  bool demoCand = false;          // "--demo-cand"
  bool demoDelayGiven = false;    // "--demo-delay="
  int demoDelayMs = 0;            // its number, read like _wtoi
  bool demoDel = false;           // "--demo-del"
  bool demoStroke = false;        // "--demo-stroke"
  bool demoRad = false;           // "--demo-rad"
  bool demoDate = false;          // "--demo-date"
  bool demoSymbol = false;        // "--demo-symbol="
  std::string demoSymbolInput;    // its letters, lower-cased
  bool demoImportErrors = false;  // "--demo-imperr"
};

// The options among args, the arguments after the program's name. An option is an argument
// equal to it, or for the options with a value ("--userdir=" and the like) an argument that
// starts with it; the first occurrence counts. Anything else is ignored.
MainOptions parseMainOptions(const std::vector<std::wstring>& args);

// The letters of a "--demo-symbol=" or "--symbol-probe=" value: up to the end or the first
// blank, a-z kept, A-Z lower-cased, everything else skipped.
std::string optionLetters(std::wstring_view value);

// Reads a number like _wtoi (leading white space, a sign, digits up to the first non-digit,
// no digits give 0) but saturates where _wtoi's overflow would be undefined.
int wtoiSaturating(std::wstring_view text);

// Messages the remote-control options post to the running instance's main window.
inline constexpr unsigned kMsgDemoCand = 0x8001;    // WM_APP+1
inline constexpr unsigned kMsgDemoSymbol = 0x8002;  // WM_APP+2

enum class RemoteAction {
  none,            // no remote-control option applies: go on with the start-up
  postDemoCand,    // post kMsgDemoCand (wParam 0) to the running instance, exit 0
  postDemoSymbol,  // post kMsgDemoSymbol with `wParam`, exit 0
  quitRunning,     // post WM_CLOSE to the running instance and wait for it to go away
  quitNothing,     // "--quit" with no instance running: exit 0
  symbolProbe,     // write the symbol probe report and exit
  uiaProbe,        // write the caret probe report and exit
};

struct RemoteStep {
  RemoteAction action = RemoteAction::none;
  uintptr_t wParam = 0;
};

// The first remote-control option that applies, in the order "--demo-ipc",
// "--demo-symbol-ipc", "--quit", "--symbol-probe=", "--uia-probe". The two demo options
// apply only when a main window of a running instance exists; mainWindowExists is asked
// once per option that needs it.
RemoteStep planRemote(const MainOptions& options, const std::function<bool()>& mainWindowExists);

}  // namespace kavri
