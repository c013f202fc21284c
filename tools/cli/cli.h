// kavri-cli: the conversion engine on a terminal. Batch mode turns lines of pinyin into
// conversions (for tests and benchmarks); interactive mode shows candidate pages as the
// candidate window does. Further subcommands and interactive modes register themselves
// here from their own files, so adding one never edits the drivers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/engine.h"

namespace kavri::cli {

struct Options {
  std::string dataDir;
  std::string userDir;  // empty: no user data is read or written
  bool keys = false;    // feed letters one at a time, as typing does
  int count = 5;        // candidates per batch output line
};

// Interactive state shared by the key handlers.
struct Session {
  Engine& eng;
  const Options& opts;
  std::ostream& out;
  size_t page = 0;        // current candidate page (9 per page)
  std::string committed;  // text typed so far in this session
  bool quit = false;
};

inline constexpr size_t kPageSize = 9;

// Arrow keys as the interactive reader reports them (plain keys are their characters).
inline constexpr int kKeyLeft = 0x1001;
inline constexpr int kKeyRight = 0x1002;
inline constexpr int kKeyUp = 0x1003;
inline constexpr int kKeyDelete = 0x1004;

// A key handler of an interactive mode: returns true when it consumed the key.
using KeyHook = bool (*)(Session& session, int key);
// A subcommand: kavri-cli [options] NAME args...; returns the exit code.
using Command = int (*)(Engine& eng, const Options& opts, const std::vector<std::string>& args);

struct CommandInfo {
  const char* name;
  const char* usage;
  Command run;
};

std::vector<KeyHook>& keyHooks();
std::vector<CommandInfo>& commands();

// Static registration from a subcommand's or mode's own file.
struct RegisterKeyHook {
  explicit RegisterKeyHook(KeyHook hook) { keyHooks().push_back(hook); }
};
struct RegisterCommand {
  RegisterCommand(const char* name, const char* usage, Command run) {
    commands().push_back({name, usage, run});
  }
};

// The text the user gets by choosing the first candidate until the composition is used up.
std::string topConversion(Engine& eng);

int runBatch(Engine& eng, const Options& opts, std::istream& in, std::ostream& out);
int runInteractive(Engine& eng, const Options& opts);

// Prints the composition and the current candidate page (learned words marked with *).
void showCandidates(Session& session);

}  // namespace kavri::cli
