// Settings, persistence of the user data and the merge of the conflict copies of
// user_dict.txt that file-synchronisation clients leave in the user data directory.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/diag.h"
#include "core/engine.h"
#include "core/fs_replace.h"

namespace kavri {

namespace {

// Up to this many entries found on disk are taken into the list on the engine's thread at
// once (a few milliseconds); more are merged into a copy on a side thread.
constexpr size_t kAdoptInPlace = 2048;

// An empty list never replaces a user dictionary file larger than this whose entries this
// run has not seen: that emptiness comes from a failed load, not from the user.
constexpr uint64_t kEmptySaveGuardBytes = 1024;

bool allOf(std::string_view s, bool (*ok)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), ok);
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isDeviceChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}
bool isDateChar(char c) {
  return isDigit(c) || c == '-';
}

// What a synchronisation client puts between "user_dict" and ".txt" for a conflicting copy:
//   -<device>[-<n>]                          OneDrive (the computer's name), and this
//                                            program's own user_dict-moved.txt
//   " (<n>)"                                 Google Drive, Windows
//   " (<who>'s conflicted copy <date>)"      Dropbox
//   " (conflicted copy <date> <time>)"       Nextcloud, ownCloud
//   "_conflict-<date>-<time>"                older ownCloud and Nextcloud
//   ".sync-conflict-<date>-<time>-<device>"  Syncthing
//   " (SFConflict <email> <date>)"           Seafile
//   ".Conflict[<n>]"                         Resilio Sync
bool isConflictMiddle(std::string_view m) {
  if (m.starts_with("-")) return allOf(m.substr(1), isDeviceChar);
  if (m.starts_with("_conflict-")) return allOf(m.substr(10), isDateChar);
  if (m.starts_with(".sync-conflict-")) return allOf(m.substr(15), isDeviceChar);
  if (m.starts_with(".Conflict")) return m.size() == 9 || allOf(m.substr(9), isDigit);
  if (!m.starts_with(" (") || !m.ends_with(")")) return false;
  std::string_view inner = m.substr(2, m.size() - 3);
  return allOf(inner, isDigit) || inner.starts_with("SFConflict ") ||
         inner.starts_with("conflicted copy ") ||
         inner.find("'s conflicted copy ") != std::string_view::npos;
}

}  // namespace

bool isConflictCopyName(std::string_view name) {
  constexpr std::string_view base = "user_dict", ext = ".txt";
  if (name.size() <= base.size() + ext.size() || !name.starts_with(base) || !name.ends_with(ext))
    return false;
  return isConflictMiddle(name.substr(base.size(), name.size() - base.size() - ext.size()));
}

namespace {

std::string utf8Name(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

namespace {

// settings.ini is rewritten only when it says something else: the program never changes it.
bool writeSettings(const UserDataSave& save, const FileIo& io) {
  if (!save.writeSettings) return true;
  std::string now;
  if (readWholeFile(save.settingsPath, now) && now == save.settingsText) return true;
  return writeFileSafely(save.settingsPath, save.settingsText, io.write);
}

}  // namespace

bool writeUserData(const UserDataSave& save, bool* userWritten, const FileIo& io) {
  bool user = true;
  if (save.writeUser) {
    user = save.sync ? save.sync->save(save.user, io)
                     : writeFileSafely(save.userPath, save.userText(), io.write);
    if (!user && !save.sync) diagReport(io.diag, "user_dict.txt could not be saved");
  }
  if (userWritten) *userWritten = save.writeUser && user;
  const bool settingsOk = writeSettings(save, io);
  if (!settingsOk) diagReport(io.diag, "settings.ini could not be saved");
  return user && settingsOk;
}

// Returns false also when the dictionary had to be left out, even though the settings were
// written.
bool Engine::persistUserData() {
  std::optional<UserDataSave> save = prepareSave();
  if (!save) return true;  // nothing may be written now
  bool userWritten = false;
  const bool ok = writeUserData(*save, &userWritten, io_);
  noteSaved(userWritten);
  return ok && save->writeUser;
}

struct Engine::Adoption {
  std::atomic<bool> done{false};
  std::vector<Dictionary::Item> found;  // back to adoptPending_ when the copy cannot be used
  Dictionary list;                      // only its user list and indexes are used
  // Set before done: whether the merge changed the copy, and under which initial letters.
  bool changed = false;
  UserLetters touched = 0;
};

void Engine::noteSaved(bool userFileWritten) {
  if (userFileWritten) dict_.userFileKnown = true;
  if (!userSync_) return;
  dict_.userFileUnread = userSync_->unread();
  adoptFound(userSync_->takeFound());
}

void Engine::adoptFound(std::vector<Dictionary::Item> found) {
  if (adoption_ && adoption_->done) {
    adoptTask_.reset();  // joins a thread that has finished
    Dictionary::UserJournal journal = std::move(*dict_.userJournal);
    dict_.userJournal.reset();
    if (!journal.broken) {
      if (adoption_->changed) dict_.takeMergedUserList(adoption_->list, adoption_->touched);
      for (const auto& change : journal.changes) change(dict_);
    } else {
      found.insert(found.begin(), std::make_move_iterator(adoption_->found.begin()),
                   std::make_move_iterator(adoption_->found.end()));
    }
    adoption_.reset();
  }
  adoptPending_.insert(adoptPending_.end(), std::make_move_iterator(found.begin()),
                       std::make_move_iterator(found.end()));
  if (adoptPending_.empty() || adoption_) return;
  if (adoptPending_.size() <= kAdoptInPlace) {
    dict_.adoptUserItems(std::exchange(adoptPending_, {}));
    return;
  }
  // The words are not lost meanwhile: every save carries them until the list holds them.
  auto job = std::make_shared<Adoption>();
  job->found = std::exchange(adoptPending_, {});
  job->list.userItems = dict_.userItems;
  dict_.userJournal = Dictionary::UserJournal{false, {}};
  adoptTask_ = std::make_unique<SideTask>([job] {
    int raised = 0;
    // Unchanged, the copy is left unused (and without an index of its own).
    job->changed = job->list.mergeUserItems(job->found, &raised, &job->touched) + raised > 0;
    job->done = true;
  });
  adoption_ = std::move(job);
}

std::optional<UserDataSave> Engine::prepareSave() {
  if (!loaded_) return std::nullopt;
  noteSaved(false);
  UserDataSave save;
  save.settingsPath = userDir_ + "/settings.ini";
  save.settingsText = settings_.text();
  save.writeSettings = !settingsUnread_;
  if (dict_.userItems.empty() && !dict_.userFileKnown && !dict_.userFileUnread &&
      userDictFileSize() > kEmptySaveGuardBytes)
    return std::nullopt;
  save.userPath = userDir_ + "/user_dict.txt";
  save.writeUser = true;
  save.sync = userSync_;
  save.user.id = ++saveCount_;
  save.user.entries.reserve(dict_.userItems.size());
  for (const Dictionary::Item& item : dict_.userItems) save.user.entries.push_back(item.entry);
  save.user.kept = dict_.userKeptLines;
  return save;
}

// An error, such as a missing file, gives 0, so a first save is not held back by the guard in
// prepareSave.
uint64_t Engine::userDictFileSize() const {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(pathFromUtf8(userDir_ + "/user_dict.txt"), ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

// Reads the number from a "# pinyin-rev" line among the comments at the top: "# pinyin-rev: 3"
// gives 3. An unreadable file, a mark without a colon or an entry line before any mark gives 0.
int Engine::userDictPinyinRev() const {
  std::string text;
  if (!readTextFile(userDir_ + "/user_dict.txt", text, io_.read)) return 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.starts_with("# pinyin-rev")) {
      size_t colon = line.find(':');
      return colon == std::string_view::npos
                 ? 0
                 : std::atoi(std::string(line.substr(colon + 1)).c_str());
    }
    if (line[0] != '#') return 0;
  }
  return 0;
}

void Engine::mergeSyncConflicts() {
  std::error_code ec;
  std::filesystem::path dir = pathFromUtf8(userDir_);
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    // Never through a link: what it points at is no copy of this folder's file.
    if (!std::filesystem::is_regular_file(it->symlink_status(typeEc))) continue;
    std::string name = utf8Name(it->path().filename());
    if (isConflictCopyName(name)) names.push_back(std::move(name));
  }
  if (names.empty()) return;

  int added = 0, raised = 0;
  const size_t keptBefore = dict_.userKeptLines.size();
  std::vector<std::string> merged;  // copies read completely; the others stay for next time
  for (const std::string& name : names) {
    bool complete = false;
    int stronger = 0;
    added += dict_.mergeUserFile(userDir_ + "/" + name, &complete, io_.read, &stronger);
    raised += stronger;
    if (complete) merged.push_back(name);
  }
  if (merged.empty()) return;
  // A copy goes only once all it holds is on the disk in user_dict.txt.
  if (added + raised > 0 || dict_.userKeptLines.size() != keptBefore) {
    std::optional<UserDataSave> save = prepareSave();
    if (!save) return;
    bool userWritten = false;
    writeUserData(*save, &userWritten, io_);
    noteSaved(userWritten);
    if (!userWritten) return;  // the copies are merged again at the next start
  }
  for (const std::string& name : merged)
    std::filesystem::remove(pathFromUtf8(userDir_ + "/" + name), ec);
  if (added + raised == 0) return;
  std::ofstream log(pathFromUtf8(userDir_ + "/sync_merge.log"), std::ios::binary | std::ios::app);
  if (!log) return;
  log << "merged " << merged.size() << " conflict file(s), +" << added << " entries\n";
  for (const std::string& name : merged) log << "  " << name << '\n';
}

}  // namespace kavri
