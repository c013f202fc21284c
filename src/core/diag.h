// Diagnostics of the conversion core: what went wrong with the user's files (a save that
// failed, a dictionary kept aside) for whoever runs the core to log or print. The core
// itself stays quiet: the caller hands in where the lines go, by default nowhere.
#pragma once

#include <functional>
#include <string>

namespace kavri {

// Where the lines go: the debug log of the program, the error stream of the console tool.
using DiagSink = std::function<void(const std::string& line)>;

// Hands one line to the sink, if there is one.
inline void diagReport(const DiagSink& sink, const std::string& line) {
  if (sink) sink(line);
}

}  // namespace kavri
