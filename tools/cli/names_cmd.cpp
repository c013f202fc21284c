// The names subcommand. Changes are saved to the user directory given with --user; without
// one they last only for the run.
#include "names_cmd.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli.h"
#include "core/fs_replace.h"
#include "core/text.h"
#include "core/utf.h"
#include "front/names_import.h"
#include "front/names_texts.h"

namespace kavri::cli {

namespace {

// Carries out one action on the engine's names list and prints its outcome. `runNames` picks the
// handler by the first argument and passes the whole vector on, which is why the handlers start
// reading at index 1. Categories travel as the small integers `catOption` returns. Handlers change
// only the engine's state; writing it to the user directory is left to the caller after the
// command returns.
constexpr int kExitFail = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "import FILE --person|--org | list [--person|--org|--other] | rename OLD NEW [--org] |\n"
    "        pinyin NAME SYLLABLES... | reread [--org] | delete "
    "NAME...|--person|--org|--other|--all\n"
    "  names: the names list (with --user it is saved). import prints the summary and one line\n"
    "  per name that could not be read; rename and reread read unclassified names as persons\n"
    "  unless --org is given; pinyin sets a reading by hand (one syllable per character).";

// Any value other than 0 and 1 reads as unclassified, so a caller holding -1 for all categories
// must deal with it first, as `deleteNames` does.
const char* catName(int cat) {
  return cat == 0 ? "人名" : cat == 1 ? "机构名" : "未分类";
}

// --person 0, --org 1, --other 2, --all -1; anything else -2.
int catOption(const std::string& a) {
  if (a == "--person") return 0;
  if (a == "--org") return 1;
  if (a == "--other") return 2;
  if (a == "--all") return -1;
  return -2;
}

// Returns the exit status so that a handler can report and leave in one statement; `what` starts
// with the action's name.
int usageError(const std::string& what) {
  std::cerr << "kavri-cli: names " << what << "\nusage: kavri-cli [--user DIR] names " << kUsage
            << '\n';
  return kExitUsage;
}

int importFile(Engine& eng, const std::vector<std::string>& args) {
  std::string file;
  int cat = -2;
  for (size_t i = 1; i < args.size(); ++i) {
    int c = catOption(args[i]);
    // Only persons and organizations can be imported, so `--other` and `--all` end in the usage
    // error, as does a second file name. Of two category options the last one counts.
    if (c == 0 || c == 1)
      cat = c;
    else if (file.empty() && c == -2 && !args[i].empty() && args[i][0] != '-')
      file = args[i];
    else
      return usageError("import: unexpected '" + args[i] + "'");
  }
  if (file.empty() || cat < 0) return usageError("import needs FILE and --person or --org");
  // As in the window: a file beyond the size of any names list is something else, refused
  // before a byte of it is read.
  std::error_code ec;
  const auto size = std::filesystem::file_size(pathFromUtf8(file), ec);
  // A failed size query, as for a missing file, is passed over here and left to the read below to
  // report. The dereference inside relies on `namesFileSizeProblem` giving a text for every size
  // above the limit.
  if (!ec && size > kMaxNamesFileBytes) {
    std::cerr << "kavri-cli: " << *namesFileSizeProblem(size) << ": " << file << '\n';
    return kExitFail;
  }
  // Only a regular file read to its end: a directory, a device or a read error is refused
  // here instead of failing inside the stream.
  std::string bytes;
  if (!readWholeFile(file, bytes)) {
    std::cerr << "kavri-cli: 打不开该文件: " << file << '\n';
    return kExitFail;
  }
  if (bytes.empty()) {
    std::cerr << "kavri-cli: 文件为空: " << file << '\n';
    return kExitFail;
  }
  std::string text;
  if (!decodeNamesFile(bytes, text)) {
    std::cerr << "kavri-cli: " << file << " is neither UTF-8 nor UTF-16 with a byte-order mark\n";
    return kExitFail;
  }
  // `cat` is 0 or 1 by now. Names that could not be read do not fail the command: they are listed
  // after the counts and the status stays 0, while a file with no name at all gives 1.
  Engine::ImportResult r = eng.importNamesFromText(text, cat);
  if (importFoundNoName(r)) {
    std::cout << kNamesNoLines << '\n';
    return kExitFail;
  }
  std::cout << importCountsText(kNamesSourceText, r) << '\n';
  for (const std::string& m : r.messages) std::cout << m << '\n';
  return 0;
}

int listNames(Engine& eng, const std::vector<std::string>& args) {
  int cat = -1;
  if (args.size() > 2) return usageError("list takes at most one category");
  if (args.size() == 2) {
    cat = catOption(args[1]);
    // Refuses unknown words (-2) and also `--all` (-1), since leaving the category out already
    // lists everything.
    if (cat < 0) return usageError("list: unexpected '" + args[1] + "'");
  }
  std::vector<Entry> names;
  eng.dict().listNames(names, cat);
  for (const Entry& e : names)
    std::cout << e.word << '\t' << e.pinyin << '\t' << catName(e.cat) << '\n';
  return 0;
}

int renameOne(Engine& eng, const std::vector<std::string>& args) {
  bool asPerson = true;
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--org")
      asPerson = false;
    else
      words.push_back(args[i]);
  }
  // Anything but `--org` was collected as a word, so a stray option makes three words and is
  // caught here.
  if (words.size() != 2) return usageError("rename needs OLD and NEW");
  std::string err;
  if (!eng.renameName(words[0], words[1], asPerson, &err)) {
    std::cerr << "kavri-cli: " << err << '\n';
    return kExitFail;
  }
  // `renameName` reports only success or an error text, so the list is fetched again to show the
  // reading the new name received.
  std::vector<Entry> names;
  eng.dict().listNames(names, -1);
  for (const Entry& e : names)
    if (e.word == words[1]) std::cout << e.word << '\t' << e.pinyin << '\n';
  return 0;
}

int setPinyin(Engine& eng, const std::vector<std::string>& args) {
  if (args.size() < 3) return usageError("pinyin needs NAME and its syllables");
  std::string text;
  // Joins the syllables with single blanks: "pinyin 张三 zhang san" gives "zhang san". A quoted
  // "zhang san" as one argument yields the same text.
  for (size_t i = 2; i < args.size(); ++i) text += (i > 2 ? " " : "") + args[i];
  std::string err;
  if (!eng.setNamePinyin(args[1], text, &err)) {
    std::cerr << "kavri-cli: " << err << '\n';
    return kExitFail;
  }
  return 0;
}

int reread(Engine& eng, const std::vector<std::string>& args) {
  bool asPerson = true;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--org") return usageError("reread: unexpected '" + args[i] + "'");
    asPerson = false;
  }
  Engine::ImportResult r = eng.reannotateNames(asPerson, false);
  if (r.total == 0) {
    std::cout << "名单是空的，没有需要重算的\n";
    return 0;
  }
  for (const std::string& m : r.messages) std::cout << m << '\n';
  // Large enough: the fixed text takes about 50 bytes in UTF-8 and each 32-bit count at most 11
  // characters.
  char buf[256];
  std::snprintf(buf, sizeof buf, "重算完成：共 %d 条，修正 %d 条，失败 %d 条\n", r.total, r.done,
                r.skipped);
  std::cout << buf;
  return 0;
}

int deleteNames(Engine& eng, const std::vector<std::string>& args) {
  if (args.size() < 2) return usageError("delete needs names or a category");
  // A category option clears its category only when it stands alone; next to other arguments it is
  // taken as a name like them.
  if (args.size() == 2 && catOption(args[1]) != -2) {
    int cat = catOption(args[1]);
    int n = eng.removeNamesByCat(cat);
    // The sign is tested before `catName`, which would call -1 unclassified.
    std::cout << "已清空 " << (cat < 0 ? "全部" : catName(cat)) << ' ' << n << " 条\n";
    return 0;
  }
  std::vector<std::string> words(args.begin() + 1, args.end());
  size_t n = eng.removeNames(words);
  std::cout << "已删除 " << n << " 条\n";
  // Deleting by name fails when nothing matched, but one match among several names is enough for
  // status 0. Clearing a category that was already empty succeeds.
  return n > 0 ? 0 : kExitFail;
}

int runNames(Engine& eng, const Options&, const std::vector<std::string>& args) {
  // Guards the `args[0]` below: "names" with no action arrives as an empty vector.
  if (args.empty()) return usageError("needs an action");
  const std::string& action = args[0];
  if (action == "import") return importFile(eng, args);
  if (action == "list") return listNames(eng, args);
  if (action == "rename") return renameOne(eng, args);
  if (action == "pinyin") return setPinyin(eng, args);
  if (action == "reread") return reread(eng, args);
  if (action == "delete") return deleteNames(eng, args);
  return usageError("unknown action '" + action + "'");
}

// Constructed before `main` starts, so the command is in the table by the time `run` looks it up.
const RegisterCommand s_register("names", kUsage, runNames);

}  // namespace

bool decodeNamesFile(const std::string& bytes, std::string& text) {
  return decodeTextFile(bytes, text);
}

}  // namespace kavri::cli
