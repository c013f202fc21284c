// Feeds arbitrary bytes to the names-list clean-up and import, then checks what they
// promise: a cleaned name is trimmed, holds no line feed; the
// import counts add up; the imported names are all listed; a second import adds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/text.h"

namespace {

kavri::Engine& engine() {
  static kavri::Engine* s_eng = [] {
    auto* eng = new kavri::Engine;
    eng->dict().charReadings["张"].readings = {"zhang"};
    eng->dict().charReadings["三"].readings = {"san"};
    eng->dict().charReadings["单"] = {{"dan", "shan"}, "shan"};
    eng->dict().charReadings["田"].readings = {"tian"};
    return eng;
  }();
  return *s_eng;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : kavri::split(text, '\n')) {
    std::string name = kavri::cleanNameLine(line);
    if (name.empty()) continue;
    if (name != kavri::trimWs(name)) std::abort();
    if (name.find('\n') != std::string::npos) std::abort();
  }

  kavri::Engine& eng = engine();
  eng.dict().userItems.clear();
  eng.dict().rebuildInitialIndex();
  int cat = size > 0 && (data[0] & 1) ? 1 : 0;
  kavri::Engine::ImportResult r = eng.importNamesFromText(text, cat);
  if (r.done + r.skipped + static_cast<int>(r.messages.size()) != r.total) std::abort();
  std::vector<kavri::Entry> names;
  eng.dict().listNames(names, -1);
  if (names.size() != static_cast<size_t>(r.done)) std::abort();
  for (const kavri::Entry& e : names)
    if (e.pinyin.empty() || e.cat != cat || e.freq < 1200) std::abort();

  kavri::Engine::ImportResult again = eng.importNamesFromText(text, cat);
  if (again.done != 0 || again.total != r.total) std::abort();
  eng.reannotateNames(true, true);
  if (eng.dict().removeNamesByCat(-1) != r.done) std::abort();
  return 0;
}
