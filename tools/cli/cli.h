// kavri-cli: the conversion engine on a terminal. Batch mode turns lines of pinyin into
// conversions (for tests and benchmarks); interactive mode shows candidate pages as the
// candidate window does. Further subcommands register themselves here from their own
// files, so adding one never edits the drivers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/script/script_convert.h"

namespace kavri::cli {

struct Options {
  std::string dataDir;
  std::string userDir;  // empty: no user data is read or written
  bool keys = false;    // feed letters one at a time, as typing does
  int count = 5;        // candidates per batch output line
  std::string scheme;   // a settings.ini scheme name for this run only; empty: the file's
  // The Traditional-script tables of the data directory; null or empty: output as the
  // engine writes it.
  const ScriptConverter* script = nullptr;
};

// Text the engine handed out, in the script of its settings (settings.ini's script=).
std::string inScript(const Engine& eng, const Options& opts, std::string_view text);

// A subcommand: kavri-cli [options] NAME args...; returns the exit code.
using Command = int (*)(Engine& eng, const Options& opts, const std::vector<std::string>& args);

struct CommandInfo {
  const char* name;
  const char* usage;
  Command run;
};

std::vector<CommandInfo>& commands();

// Static registration from a subcommand's or mode's own file.
struct RegisterCommand {
  RegisterCommand(const char* name, const char* usage, Command run) {
    commands().push_back({name, usage, run});
  }
};

// The text the user gets by choosing the first candidate until the composition is used up.
std::string topConversion(Engine& eng);

int runBatch(Engine& eng, const Options& opts, std::istream& in, std::ostream& out);
int runInteractive(Engine& eng, const Options& opts);

}  // namespace kavri::cli
