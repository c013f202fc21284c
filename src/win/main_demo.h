// The demonstration and diagnostic modes of kavri.exe: the demo states after start-up and
// from the two demo messages, the delayed demo's timer, and the two probes that write a
// report beside the executable instead of starting. GUI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace kavri {

struct MainOptions;

// The demo states the command line asks for; once, after the keyboard hook is installed.
void runStartupDemos(const MainOptions& options);
// Carries out a demo message posted to the main window; false when msg is none.
bool handleDemoMessage(UINT msg, WPARAM wParam);

// "--symbol-probe=": writes symbol_probe.txt; the exit code (0 when the table loaded).
int writeSymbolProbe(const std::string& letters);
// "--uia-probe": writes uia_probe.txt; the exit code (0 when the last query found a point).
int writeUiaProbe();

}  // namespace kavri
