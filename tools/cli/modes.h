// The special input modes in the interactive console: stroke input (u), symbol input (i),
// the radical filter (Tab) and delete mode (Delete), each with the hint line the candidate
// window shows for it.
#pragma once

#include <string>

#include "cli.h"

namespace kavri::cli {

// The candidate window's hint for the current mode, with its leading blanks; empty when no
// special mode is active.
std::string consoleModeHint(const Engine& eng, bool deleteMode);

}  // namespace kavri::cli
