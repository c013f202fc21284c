// kavri-cli entry: options, data and user directories, engine start-up, mode dispatch.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli.h"
#include "core/diag.h"
#include "core/text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kavri::cli {

namespace {

// Turns the command line into one run of the engine. `run` parses options, picks a command from
// the registry, settles the directories and starts the engine, then hands over to that command, to
// the interactive console or to batch conversion. Usage and directory errors return before an
// engine exists, so they never reach the save at the end. Runs that get past start-up share one
// ending: the scheme from the settings is put back, then user data is saved, in that order.
constexpr int kExitUsage = 2;
constexpr int kExitData = 1;
constexpr int kExitNotSaved = 3;

void usage(std::ostream& out) {
  out << "usage: kavri-cli [--data DIR] [--user DIR] [--scheme NAME] [--keys] [-n N] [COMMAND "
         "ARGS...]\n"
         "  Interactive on a terminal; otherwise each input line of pinyin gives one line:\n"
         "  the top conversion, then up to N-1 further candidates, tab-separated.\n"
         "  --data DIR  language data (default: the project's data/, or data beside the tool)\n"
         "  --user DIR  user data directory; without it nothing is read, written or kept\n"
         "  --scheme NAME  how letters spell syllables for this run: quanpin, ms, xiaohe,\n"
         "              ziranma, sogou, abc, pyjj (default: the user's settings.ini)\n"
         "  --keys      feed letters one at a time; BENCH_LAT_FILE gets each latency (us)\n"
         "  -n N        candidates per output line (default 5)\n"
         "  Exit status 3: the run's changes to the user directory could not be saved.\n";
  // The list comes from the registry that commands join during static initialization, so its order
  // across source files is not fixed.
  for (const CommandInfo& c : commands()) out << "  " << c.name << ' ' << c.usage << '\n';
}

// Empty when the location cannot be had. On Windows a return value of MAX_PATH means the path was
// cut off, so it counts as failure; elsewhere the lookup needs /proc.
std::filesystem::path exeDirectory() {
#ifdef _WIN32
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(buf).parent_path();
#else
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
#endif
}

// `u8string` gives UTF-8 on every platform, where `string()` on Windows would use the native
// narrow encoding. The bytes are copied because `char8_t` strings do not convert to `std::string`.
std::string utf8Of(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The project's directory compiled into the build wins over the one beside the tool, but only if
// it exists at run time. An empty result is left for `prepareDirs` to report.
std::string defaultDataDir() {
  std::error_code ec;
#ifdef KAVRI_SOURCE_DATA_DIR
  if (std::filesystem::is_directory(KAVRI_SOURCE_DATA_DIR, ec)) return KAVRI_SOURCE_DATA_DIR;
#endif
  std::filesystem::path beside = exeDirectory() / "data";
  if (std::filesystem::is_directory(beside, ec)) return utf8Of(beside);
  return {};
}

// The whole text must be a number: "12x" stops at 'x' and is refused. An overflowing value comes
// back from `strtol` as LONG_MAX or LONG_MIN and fails the range test. `count` keeps its old value
// on failure.
bool parseCount(const std::string& text, int& count) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > 1000) return false;
  count = static_cast<int>(v);
  return true;
}

// The scheme a settings.ini line names; nullopt for a name it does not know.
std::optional<PinyinScheme> schemeNamed(const std::string& name) {
  // Starts from quanpin and looks for a change, so an unknown name shows up as a scheme still at
  // quanpin although another name was asked for. This rests on `parse` leaving the scheme alone
  // for names it does not know.
  Settings named;
  named.scheme = PinyinScheme::quanpin;
  named.parse("scheme=" + name);
  if (named.scheme == PinyinScheme::quanpin && name != "quanpin") return std::nullopt;
  return named.scheme;
}

// Parses options; positional words (a command and its arguments) go to rest.
bool parseArgs(const std::vector<std::string>& args, Options& opts, std::vector<std::string>& rest,
               bool& help) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    // The first positional word ends option parsing: in "-n 3 names list --org", `--org` goes to
    // the command, and so would a `--user` written there. Tool options must therefore come first.
    if (!rest.empty()) {
      rest.push_back(a);
    } else if (a == "-h" || a == "--help") {
      help = true;
    } else if (a == "--keys") {
      opts.keys = true;
    } else if ((a == "--data" || a == "--user" || a == "--scheme" || a == "-n") && !hasValue) {
      std::cerr << "kavri-cli: " << a << " needs a value\n";
      return false;
    } else if (a == "--data") {
      opts.dataDir = args[++i];
    } else if (a == "--user") {
      opts.userDir = args[++i];
    } else if (a == "--scheme") {
      opts.scheme = args[++i];
      if (!schemeNamed(opts.scheme)) {
        std::cerr << "kavri-cli: no scheme '" << opts.scheme << "'\n";
        return false;
      }
    } else if (a == "-n") {
      if (!parseCount(args[++i], opts.count)) {
        std::cerr << "kavri-cli: -n needs a number from 1 to 1000, not '" << args[i] << "'\n";
        return false;
      }
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "kavri-cli: unknown option '" << a << "'\n";
      return false;
    } else {
      rest.push_back(a);
    }
  }
  return true;
}

bool prepareDirs(Options& opts) {
  std::error_code ec;
  if (opts.dataDir.empty()) opts.dataDir = defaultDataDir();
  if (opts.dataDir.empty() || !std::filesystem::is_directory(pathFromUtf8(opts.dataDir), ec)) {
    std::cerr << "kavri-cli: data directory "
              << (opts.dataDir.empty() ? std::string("not found (use --data DIR)")
                                       : "'" + opts.dataDir + "' does not exist")
              << '\n';
    return false;
  }
  if (!opts.userDir.empty()) {
    // The error code is not examined, since the directory test that follows settles it: an
    // existing directory passes, while a plain file of that name or a failed creation does not.
    std::filesystem::create_directories(pathFromUtf8(opts.userDir), ec);
    if (!std::filesystem::is_directory(pathFromUtf8(opts.userDir), ec)) {
      std::cerr << "kavri-cli: cannot use user directory '" << opts.userDir << "'\n";
      return false;
    }
  }
  return true;
}

// Only input is asked about, so redirecting the output alone still gives the interactive mode.
bool stdinIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

int run(const std::vector<std::string>& args) {
  Options opts;
  std::vector<std::string> rest;
  bool help = false;
  if (!parseArgs(args, opts, rest, help)) {
    usage(std::cerr);
    return kExitUsage;
  }
  if (help) {
    usage(std::cout);
    return 0;
  }
  const CommandInfo* command = nullptr;
  if (!rest.empty()) {
    for (const CommandInfo& c : commands())
      if (rest.front() == c.name) command = &c;
    if (!command) {
      std::cerr << "kavri-cli: unknown command '" << rest.front() << "'\n";
      usage(std::cerr);
      return kExitUsage;
    }
  }
  // Comes after the command lookup, so a mistyped command creates no user directory and loads no
  // tables.
  if (!prepareDirs(opts)) return kExitData;
  // On the heap: the engine is the size of its tables.
  const auto engine = std::make_unique<Engine>();
  Engine& eng = *engine;
  // The core's word on the user's files (a failed save, a dictionary kept aside).
  eng.setDiagSink(
      [](const std::string& line) { std::cerr << "kavri-cli: warning: " << line << '\n'; });
  // The sink is already in place here, so warnings sent to it during loading reach stderr too.
  if (!eng.init(opts.dataDir, opts.userDir)) {
    std::cerr << "kavri-cli: cannot load syllables.txt and dict_sys.txt from '" << opts.dataDir
              << "'\n";
    return kExitData;
  }
  // The run's scheme stays out of settings.ini: the user's own choice is saved as it was.
  const PinyinScheme fileScheme = eng.settings().scheme;
  // The dereference holds because `parseArgs` has already refused every name that `schemeNamed`
  // does not know.
  if (!opts.scheme.empty()) eng.settings().scheme = *schemeNamed(opts.scheme);
  ScriptConverter script;
  if (std::string why; !script.load(opts.dataDir + "/" + kScriptFileName, why) &&
                       eng.settings().script != OutputScript::simplified)
    std::cerr << "kavri-cli: warning: " << kScriptFileName << " " << why
              << ": the output stays Simplified\n";
  // Set even when loading failed, and pointing at a local of this function, so it is valid only
  // until `run` returns.
  opts.script = &script;
  int code;
  if (command) {
    code = command->run(eng, opts, std::vector<std::string>(rest.begin() + 1, rest.end()));
  } else if (stdinIsTerminal()) {
    code = runInteractive(eng, opts);
  } else {
    code = runBatch(eng, opts, std::cin, std::cout);
  }
  // Must precede the save, or the scheme given for this run would be written as the user's choice.
  eng.settings().scheme = fileScheme;
  // Scripts must learn that their words were not kept, even when the command itself worked.
  if (!eng.persistUserData() && code == 0) code = kExitNotSaved;
  return code;
}

}  // namespace

}  // namespace kavri::cli

#ifdef _WIN32
// Wide arguments keep characters that the ANSI code page lacks. `path` serves here as a UTF-16 to
// UTF-8 converter for every argument, names and options included, because the rest of the tool
// works on UTF-8 strings.
int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::u8string s = p.u8string();
    args.emplace_back(s.begin(), s.end());
  }
  return kavri::cli::run(args);
}
#else
int main(int argc, char** argv) {
  return kavri::cli::run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
