// Benchmarks of the conversion core: Engine::init on the full data, resident memory after
// init, per-keystroke input latency over a corpus typed letter by letter, and the figures
// of hostile input (stress_bench.cpp). Prints figures only; nothing here asserts a timing.
//
//   kavri-bench [DATA_DIR] [CORPUS_TSV] [MAX_LINES (0: all)] [USER_DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "stress_bench.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsedMs(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Resident set size in MB from /proc/self/status (0 where unavailable).
double residentMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024;
  }
  return 0;
}

struct Sample {
  std::string text;
  std::string letters;
};

std::vector<Sample> readCorpus(const std::string& path) {
  std::vector<Sample> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Sample s{line.substr(0, tab), {}};
    for (char c : line.substr(tab + 1))
      if (c >= 'a' && c <= 'z') s.letters += c;
    if (!s.letters.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::string firstChoiceText(kavri::Engine& eng) {
  std::string text;
  for (int i = 0; i < 256 && !eng.raw().empty() && !eng.candidates().empty(); ++i) {
    size_t before = eng.raw().size();
    text += eng.commit(0);
    if (!eng.raw().empty() && eng.raw().size() >= before) break;
  }
  eng.reset();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir = argc > 1 ? argv[1] : KAVRI_SOURCE_DATA_DIR;
  std::string corpus = argc > 2 ? argv[2] : KAVRI_CORPUS;
  // A user directory (the fourth argument) is read as at a start, and written to at exit.
  std::string userDir = argc > 4 ? argv[4] : "";
  const auto engine = std::make_unique<kavri::Engine>();
  kavri::Engine& eng = *engine;

  auto t0 = Clock::now();
  std::clock_t c0 = std::clock();
  bool ok = eng.init(dataDir, userDir);
  std::clock_t c1 = std::clock();
  auto t1 = Clock::now();
  if (!ok) {
    std::cerr << "kavri-bench: cannot load data from '" << dataDir << "'\n";
    return 1;
  }
  std::printf("init_ms\t%.1f\n", elapsedMs(t0, t1));
  // CPU time too: on a busy machine the wall time mostly measures waiting for a core.
  std::printf("init_cpu_ms\t%.1f\n", 1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
  std::printf("rss_after_init_mb\t%.1f\n", residentMb("VmRSS:"));
  // dict() waits for the tables init leaves to its side thread (stroke and name tables): when
  // the whole start-up is done, and what it holds then.
  size_t items = eng.dict().systemItems.size();
  std::printf("late_tables_ms\t%.1f\n", elapsedMs(t0, Clock::now()));
  std::printf("rss_after_late_tables_mb\t%.1f\n", residentMb("VmRSS:"));
  std::printf("system_items\t%zu\n", items);

  std::vector<Sample> samples = readCorpus(corpus);
  if (argc > 3 && std::atol(argv[3]) > 0)
    samples.resize(std::min(samples.size(), static_cast<size_t>(std::atol(argv[3]))));
  if (samples.empty()) {
    std::cerr << "kavri-bench: no corpus lines in '" << corpus << "'\n";
    return 1;
  }
  std::vector<double> lat;
  size_t exact = 0;
  for (const Sample& s : samples) {
    eng.reset();
    for (char c : s.letters) {
      auto k0 = Clock::now();
      eng.input(std::string(1, c));
      auto k1 = Clock::now();
      lat.push_back(elapsedMs(k0, k1));
    }
    if (firstChoiceText(eng) == s.text) ++exact;
  }
  double sum = 0;
  for (double v : lat) sum += v;
  std::vector<double> sorted = lat;
  std::sort(sorted.begin(), sorted.end());
  size_t p99 = std::min(sorted.size() - 1, sorted.size() * 99 / 100);
  std::printf("corpus_lines\t%zu\n", samples.size());
  std::printf("keystrokes\t%zu\n", lat.size());
  std::printf("key_mean_ms\t%.4f\n", sum / static_cast<double>(lat.size()));
  std::printf("key_p99_ms\t%.4f\n", sorted[p99]);
  std::printf("key_max_ms\t%.4f\n", sorted.back());
  std::printf("first_choice_exact\t%.1f%%\n",
              100.0 * static_cast<double>(exact) / static_cast<double>(samples.size()));
  std::printf("rss_peak_mb\t%.1f\n", residentMb("VmHWM:"));
  printStressFigures(eng, residentMb);
  return 0;
}
