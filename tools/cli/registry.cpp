// The tables subcommands and interactive modes register themselves in.
#include "cli.h"

namespace kavri::cli {

std::vector<KeyHook>& keyHooks() {
  static std::vector<KeyHook> hooks;
  return hooks;
}

std::vector<CommandInfo>& commands() {
  static std::vector<CommandInfo> list;
  return list;
}

}  // namespace kavri::cli
