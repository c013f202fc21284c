// Diagnostics of the conversion core: what went wrong with the user's files (a save that
// failed, a dictionary kept aside) for whoever runs the core to log or print. The core
// itself stays quiet: by default the lines go nowhere.
#pragma once

#include <functional>
#include <string>

namespace kavri {

using DiagSink = std::function<void(const std::string& line)>;

// Where the lines go: the debug log of the program, the error stream of the console tool.
DiagSink& diagSink();

// Hands one line to the sink, if there is one.
void diagLog(const std::string& line);

}  // namespace kavri
