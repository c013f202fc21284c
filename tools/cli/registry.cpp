// The table subcommands register themselves in.
#include "cli.h"

namespace kavri::cli {

std::vector<CommandInfo>& commands() {
  static std::vector<CommandInfo> list;
  return list;
}

}  // namespace kavri::cli
