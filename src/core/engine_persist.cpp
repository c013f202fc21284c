// Settings, persistence of the user data and the merge of the conflict copies of
// user_dict.txt that file-synchronisation clients leave in the user data directory.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/diag.h"
#include "core/engine.h"
#include "core/fs_replace.h"

namespace kavri {

namespace {

// An empty list never replaces a user dictionary file larger than this whose entries this
// run has not seen: that emptiness comes from a failed load, not from the user.
constexpr uint64_t kEmptySaveGuardBytes = 1024;

bool settingTrue(const std::string& value) {
  return value == "1" || value == "true";
}

// Names that file-synchronisation clients give their conflicting copies of user_dict.txt.
bool isConflictCopyName(const std::string& name) {
  const std::string_view prefix = "user_dict", suffix = ".txt";
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix) && name != "user_dict.txt";
}

std::string utf8Name(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

// Returns false only when the file can't be read. Lines without '=' and unknown keys are passed
// over, a key that is absent leaves its field unchanged, and the last of several equal keys wins.
bool Settings::load(const std::string& path, const FileReader& read) {
  std::string text;
  if (!readTextFile(path, text, read)) return false;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\r'))
      key.remove_suffix(1);
    std::string value(line.substr(eq + 1));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (key == "flat_rising") {
      flatRising = settingTrue(value);
    } else if (key == "nasal") {
      nasal = settingTrue(value);
    }
  }
  return true;
}

bool Settings::save(const std::string& path, const FileWriteOps& ops) const {
  return writeFileSafely(path, text(), ops);
}

// Holds the complete file content, so saving replaces the file and drops lines with other keys.
std::string Settings::text() const {
  std::string out = "flat_rising=";
  out += flatRising ? '1' : '0';
  out += "\nnasal=";
  out += nasal ? '1' : '0';
  out += '\n';
  return out;
}

// Works only on the prepared texts and never touches the Engine, which lets SaveWriter call it
// from its own thread. The settings are written even if the dictionary failed. A dictionary left
// out on purpose counts as success in the result, but userWritten stays false for it.
bool writeUserData(const UserDataSave& save, bool* userWritten, const FileIo& io) {
  const bool user = !save.writeUser || writeFileSafely(save.userPath, save.userText, io.write);
  if (!user) diagReport(io.diag, "user_dict.txt could not be saved");
  if (userWritten) *userWritten = save.writeUser && user;
  const bool settingsOk = writeFileSafely(save.settingsPath, save.settingsText, io.write);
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

// From here on prepareSave accepts an empty list, since the file on disk now comes from this run.
void Engine::noteSaved(bool userFileWritten) {
  if (userFileWritten) dict_.userFileKnown = true;
}

// Copies everything to be written into the result, so the write itself needs no access to the
// dictionary. An unreadable user file only clears writeUser and the settings are still saved;
// before loading, or when the guard for an empty list applies, nothing is.
std::optional<UserDataSave> Engine::prepareSave() {
  if (!loaded_) return std::nullopt;
  std::string userPath = userDir_ + "/user_dict.txt";
  // A file that could not be read at start-up still holds words this run never saw: take
  // them in first, and leave the file alone for as long as it stays unreadable.
  if (dict_.userFileUnread) {
    bool complete = false;
    dict_.mergeUserFile(userPath, &complete, io_.read);
    if (complete) dict_.userFileUnread = false;
  }
  UserDataSave save;
  save.settingsPath = userDir_ + "/settings.ini";
  save.settingsText = settings_.text();
  // With no user items and a 5000-byte file not yet known, the save is dropped as a whole; at 1024
  // bytes or less it goes ahead.
  if (dict_.userItems.empty() && !dict_.userFileKnown && userDictFileSize() > kEmptySaveGuardBytes)
    return std::nullopt;
  save.userPath = std::move(userPath);
  save.writeUser = !dict_.userFileUnread;
  if (save.writeUser)
    save.userText = dict_.userFileText();
  else
    diagReport(io_.diag, "user_dict.txt cannot be read: the learned words were not saved");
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

// Takes the entries of the conflict copies into the dictionary, saves it and only then deletes the
// copies, so an interrupted or failed save leaves them in place for another merge.
void Engine::mergeSyncConflicts() {
  std::error_code ec;
  std::filesystem::path dir = pathFromUtf8(userDir_);
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // A separate error code keeps one entry with an unreadable type from ending the loop, which
    // stops when ec is set.
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    std::string name = utf8Name(it->path().filename());
    if (isConflictCopyName(name)) names.push_back(std::move(name));
  }
  if (names.empty()) return;

  int added = 0;
  std::vector<std::string> merged;  // copies read completely; the others stay for next time
  for (const std::string& name : names) {
    bool complete = false;
    added += dict_.mergeUserFile(userDir_ + "/" + name, &complete, io_.read);
    if (complete) merged.push_back(name);
  }
  auto removeMerged = [&] {
    for (const std::string& name : merged)
      std::filesystem::remove(pathFromUtf8(userDir_ + "/" + name), ec);
  };
  // The copies brought nothing new, so they can go without a save.
  if (added == 0) {
    removeMerged();
    return;
  }
  std::string userPath = userDir_ + "/user_dict.txt";
  // Saving now would overwrite words in the main file that were never read, so that file has to be
  // merged completely first.
  if (dict_.userFileUnread) {
    bool complete = false;
    dict_.mergeUserFile(userPath, &complete, io_.read);
    if (!complete) return;  // the copies are merged again at the next start
    dict_.userFileUnread = false;
  }
  if (!dict_.saveUser(userPath, io_.write)) return;
  dict_.userFileKnown = true;
  removeMerged();
  std::ofstream log(pathFromUtf8(userDir_ + "/sync_merge.log"), std::ios::binary | std::ios::app);
  if (!log) return;
  log << "merged " << merged.size() << " conflict file(s), +" << added << " entries\n";
  for (const std::string& name : merged) log << "  " << name << '\n';
}

}  // namespace kavri
