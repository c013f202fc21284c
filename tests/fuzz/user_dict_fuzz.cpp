// Feeds arbitrary bytes to the user_dict.txt reader, then checks what a save must keep:
// saving and loading again gives the same entries, and merging the same file back into
// what it loaded adds nothing; the lines it cannot use come back as they were. A file the
// reader refuses is kept aside byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "core/dict.h"
#include "fuzz_dir.h"

namespace {

const kavri::fuzz::FuzzDir& fuzzDir() {
  static const kavri::fuzz::FuzzDir s_dir("user_dict");
  return s_dir;
}

auto fields(const kavri::Dictionary::Item& i) {
  const kavri::Entry& e = i.entry;
  return std::tie(i.key, e.word, e.pinyin, e.freq, e.lastUsed, e.type, e.cat);
}

std::vector<kavri::Dictionary::Item> canonical(std::vector<kavri::Dictionary::Item> items) {
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return fields(a) < fields(b); });
  return items;
}

bool sameItems(const std::vector<kavri::Dictionary::Item>& a,
               const std::vector<kavri::Dictionary::Item>& b) {
  if (a.size() != b.size()) return false;
  auto ca = canonical(a), cb = canonical(b);
  for (size_t i = 0; i < ca.size(); ++i)
    if (fields(ca[i]) != fields(cb[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = fuzzDir().file("user_dict.txt");
  std::string copy = fuzzDir().file("copy.txt");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kavri::Dictionary d;
  if (!d.loadUser(input)) std::abort();  // the file is there and readable
  std::string aside = input + ".unreadable";
  if (std::filesystem::exists(aside)) {
    std::ifstream in(aside, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kept != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    if (!d.userItems.empty() || std::filesystem::exists(input)) std::abort();
    std::filesystem::remove(aside);
    return 0;
  }
  if (!d.saveUser(copy)) std::abort();
  kavri::Dictionary back;
  back.loadUser(copy);
  if (!sameItems(d.userItems, back.userItems)) std::abort();
  if (back.userKeptLines != d.userKeptLines) std::abort();
  for (const kavri::Dictionary::Item& item : back.userItems)
    if (!kavri::fitsUserList(item.entry)) std::abort();
  if (back.mergeUserFile(input) != 0) std::abort();
  if (!sameItems(d.userItems, back.userItems)) std::abort();
  if (back.userKeptLines != d.userKeptLines) std::abort();
  std::vector<kavri::Entry> learned;
  back.listLearned(learned);
  if (back.clearLearned() != learned.size()) std::abort();
  return 0;
}
