// Batch mode: one output line per input line, the top conversion first, then further
// candidates of the whole line, tab-separated.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "cli.h"

namespace kavri::cli {

namespace {

// A composition never needs more choices than it has letters; this only guards a loop
// against a commit that fails to shorten the composition.
constexpr int kMaxChoices = 256;

// Appends keystroke latencies to the file named by BENCH_LAT_FILE, if any.
class LatencyLog {
 public:
  LatencyLog() {
    const char* path = std::getenv("BENCH_LAT_FILE");
    if (path && *path) file_.open(path, std::ios::app);
  }
  bool active() const { return file_.is_open(); }
  void add(double micros) { file_ << std::llround(micros) << '\n'; }
  void flush() { file_.flush(); }

 private:
  std::ofstream file_;
};

void feed(Engine& eng, const std::string& line, bool keys, LatencyLog& log) {
  eng.reset();
  if (!keys) {
    eng.input(line);
    return;
  }
  for (char c : line) {
    auto t0 = std::chrono::steady_clock::now();
    eng.input(std::string(1, c));
    auto t1 = std::chrono::steady_clock::now();
    if (log.active()) log.add(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
}

// The letters and apostrophes of a line, which the composition takes.
size_t compositionLength(const std::string& line) {
  size_t n = 0;
  for (char c : line)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') ++n;
  return n;
}

}  // namespace

std::string inScript(const Engine& eng, const Options& opts, std::string_view text) {
  if (!opts.script) return std::string(text);
  return opts.script->convert(text, eng.settings().script);
}

std::string topConversion(Engine& eng) {
  std::string text;
  for (int i = 0; i < kMaxChoices && !eng.raw().empty(); ++i) {
    if (eng.candidates().empty()) break;
    size_t before = eng.raw().size();
    text += eng.commit(0);
    if (!eng.raw().empty() && eng.raw().size() >= before) break;
  }
  // Letters nothing converts are typed as they are, as Enter does in the front end.
  text += eng.raw();
  eng.reset();
  return text;
}

int runBatch(Engine& eng, const Options& opts, std::istream& in, std::ostream& out) {
  LatencyLog log;
  // Typing needs none of the tables left to the engine's side thread: no wait for them here.
  std::vector<Dictionary::Item> pristine = eng.userItems();
  std::string line;
  size_t lineNo = 0;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (opts.userDir.empty()) {
      // Without a user directory nothing learned carries over to the next line.
      eng.replaceUserItems(pristine);
    }
    ++lineNo;
    if (compositionLength(line) > kMaxCompositionLetters)
      std::cerr << "kavri-cli: line " << lineNo << ": only the first " << kMaxCompositionLetters
                << " letters are converted\n";
    feed(eng, line, opts.keys, log);
    std::vector<std::string> others;
    for (size_t i = 1;
         i < eng.candidates().size() && others.size() + 1 < static_cast<size_t>(opts.count); ++i)
      others.push_back(inScript(eng, opts, eng.candidates()[i].word));
    std::string result =
        eng.raw().empty() ? std::string() : inScript(eng, opts, topConversion(eng));
    out << result;
    for (const std::string& w : others) out << '\t' << w;
    out << '\n';
    out.flush();
    log.flush();
  }
  eng.reset();
  return 0;
}

}  // namespace kavri::cli
