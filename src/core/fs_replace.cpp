// Safe replacement of user files and the whole-file reader used for them.
#include "core/fs_replace.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <streambuf>
#include <system_error>

#include "core/text.h"
#include "core/utf.h"

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kavri {

namespace {

constexpr int kTempNameTries = 8;
constexpr size_t kTempHexDigits = 16;
constexpr std::string_view kTempSuffix = ".tmp";

// An open file that was created for this save. Unbuffered: a save hands over its contents
// in one piece, and every byte's fate is known when finish() returns.
class NewFileBuf : public std::streambuf {
 public:
  NewFileBuf() = default;
  NewFileBuf(const NewFileBuf&) = delete;
  NewFileBuf& operator=(const NewFileBuf&) = delete;
  ~NewFileBuf() override { closeFile(); }

  // Creates path exclusively: never through an existing file or a link of that name.
  bool create(const std::string& path) {
#ifdef _WIN32
    h_ = CreateFileW(pathFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
    return h_ != INVALID_HANDLE_VALUE;
#else
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd_ >= 0;
#endif
  }

  // Brings the bytes to the disk and closes the file; false when any write or this failed.
  bool finish() {
    if (!isOpen()) return false;
#ifdef _WIN32
    bool synced = FlushFileBuffers(h_) != 0;
#else
    bool synced = ::fsync(fd_) == 0;
#endif
    return closeFile() && synced && !failed_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return writeAll(&ch, 1) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return writeAll(s, static_cast<size_t>(n)) ? n : 0;
  }

 private:
  bool isOpen() const {
#ifdef _WIN32
    return h_ != INVALID_HANDLE_VALUE;
#else
    return fd_ >= 0;
#endif
  }

  bool writeAll(const char* p, size_t n) {
    while (n > 0 && isOpen() && !failed_) {
#ifdef _WIN32
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(h_, p, chunk, &written, nullptr) || written == 0) failed_ = true;
      size_t done = written;
#else
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) failed_ = true;
      size_t done = w > 0 ? static_cast<size_t>(w) : 0;
#endif
      p += done;
      n -= done;
    }
    return n == 0 && !failed_;
  }

  bool closeFile() {
    if (!isOpen()) return true;
#ifdef _WIN32
    bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
#else
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
#endif
    return ok;
  }

#ifdef _WIN32
  HANDLE h_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool failed_ = false;
};

class NewFileStream : public std::ostream {
 public:
  NewFileStream() : std::ostream(nullptr) { rdbuf(&buf_); }
  bool create(const std::string& path) { return buf_.create(path); }
  bool finish() { return buf_.finish(); }

 private:
  NewFileBuf buf_;
};

// After a rename the directory entry itself has to reach the disk as well.
void syncDirectoryOf(const std::string& path) {
#ifndef _WIN32
  std::string dir = pathFromUtf8(path).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  (void)path;
#endif
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string utf8Name(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

#ifndef _WIN32
// Opens path for reading only when it is a regular file: a pipe or device would block or
// never end. Returns -1 otherwise.
int openRegularFile(const std::string& path, uint64_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}
#endif

}  // namespace

bool replaceFile(const std::string& tmp, const std::string& target) {
#ifdef _WIN32
  // Write-through: the rename is on disk before we report the new file as saved.
  return MoveFileExW(pathFromUtf8(tmp).c_str(), pathFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  std::error_code ec;
  std::filesystem::rename(pathFromUtf8(tmp), pathFromUtf8(target), ec);
  return !ec;
#endif
}

FileWriteOps defaultFileWriteOps() {
  FileWriteOps ops;
  ops.open = [](const std::string& tmpPath) -> std::unique_ptr<std::ostream> {
    auto out = std::make_unique<NewFileStream>();
    if (!out->create(tmpPath)) return nullptr;
    return out;
  };
  ops.close = [](std::ostream& out) {
    out.flush();
    bool ok = !out.fail();
    if (auto* file = dynamic_cast<NewFileStream*>(&out)) ok = file->finish() && ok;
    return ok;
  };
  ops.replace = replaceFile;
  return ops;
}

std::string tempPathFor(const std::string& path) {
  std::random_device rd;
  uint64_t v = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  v ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char hex[kTempHexDigits + 1];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return path + "." + hex + std::string(kTempSuffix);
}

bool isTempNameOf(std::string_view fileName, std::string_view baseName) {
  if (fileName.size() != baseName.size() + 1 + kTempHexDigits + kTempSuffix.size()) return false;
  if (!fileName.starts_with(baseName) || !fileName.ends_with(kTempSuffix)) return false;
  std::string_view middle = fileName.substr(baseName.size());
  if (middle[0] != '.') return false;
  for (size_t i = 1; i <= kTempHexDigits; ++i)
    if (!isHexDigit(middle[i])) return false;
  return true;
}

FileStamp statFile(const std::string& path) {
  FileStamp st;
  std::error_code ec;
  std::filesystem::path p = pathFromUtf8(path);
  auto status = std::filesystem::status(p, ec);
  if (ec || !std::filesystem::exists(status)) return st;
  st.exists = true;
  uintmax_t size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(p, ec) : 0;
  st.size = ec ? 0 : static_cast<uint64_t>(size);
  auto time = std::filesystem::last_write_time(p, ec);
  st.mtime = ec ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
  return st;
}

uint64_t contentHash(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string saveTargetOf(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = pathFromUtf8(path);
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return path;
  // A dangling link is written through as well: it names where the user wants the file.
  std::filesystem::path target = std::filesystem::weakly_canonical(p, ec);
  return ec ? path : utf8Name(target);
}

bool prepareFile(const std::string& path, const std::string& content, PreparedFile& out,
                 const FileWriteOps& ops) {
  out = PreparedFile{};
  out.target = saveTargetOf(path);
  std::unique_ptr<std::ostream> stream;
  // A taken name (another save's, or anything planted there) is never written through.
  for (int i = 0; i < kTempNameTries && !stream; ++i) {
    out.tmp = tempPathFor(out.target);
    stream = ops.open(out.tmp);
  }
  if (!stream) return false;
#ifndef _WIN32
  // Before the first byte: a private file's words are never readable by others, not even
  // in the temporary copy.
  std::error_code ec;
  auto old = std::filesystem::status(pathFromUtf8(out.target), ec);
  if (!ec && std::filesystem::is_regular_file(old))
    std::filesystem::permissions(pathFromUtf8(out.tmp), old.permissions(), ec);
#endif
  stream->write(content.data(), static_cast<std::streamsize>(content.size()));
  bool complete = !stream->fail();
  complete = ops.close(*stream) && complete;
  stream.reset();
  if (!complete) {
    discardFile(out);
    return false;
  }
  out.written = statFile(out.tmp);
  out.written.hash = contentHash(content);
  return true;
}

bool commitFile(const PreparedFile& file, const FileWriteOps& ops) {
  if (!ops.replace(file.tmp, file.target)) return false;
  syncDirectoryOf(file.target);
  removeStaleTempFiles(file.target, kStaleTempAge);
  return true;
}

void discardFile(const PreparedFile& file) {
  // A temporary copy must never be mistaken for the real file later, nor pile up.
  std::error_code ec;
  if (!file.tmp.empty()) std::filesystem::remove(pathFromUtf8(file.tmp), ec);
}

bool writeFileSafely(const std::string& path, const std::string& content, const FileWriteOps& ops) {
  PreparedFile file;
  if (!prepareFile(path, content, file, ops)) return false;
  if (commitFile(file, ops)) return true;
  discardFile(file);
  return false;
}

int removeStaleTempFiles(const std::string& path, std::chrono::seconds maxAge) {
  namespace fs = std::filesystem;
  fs::path target = pathFromUtf8(path);
  std::string base = utf8Name(target.filename());
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  fs::file_time_type now = fs::file_time_type::clock::now();
  int removed = 0;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entryEc;
    if (!isTempNameOf(utf8Name(it->path().filename()), base)) continue;
    // Not through a link: only a file this program created is its to remove.
    if (!fs::is_regular_file(it->symlink_status(entryEc))) continue;
    fs::file_time_type written = it->last_write_time(entryEc);
    if (entryEc || now - written < maxAge) continue;
    if (fs::remove(it->path(), entryEc)) ++removed;
  }
  return removed;
}

bool readWholeFile(const std::string& path, std::string& out) {
  out.clear();
  std::string data;
#ifdef _WIN32
  std::error_code ec;
  std::filesystem::path p = pathFromUtf8(path);
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  uintmax_t expected = std::filesystem::file_size(p, ec);
  if (ec || expected > kMaxUserFileBytes) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  data.reserve(static_cast<size_t>(expected));
  char chunk[1 << 16];
  while (data.size() <= kMaxUserFileBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
    data.append(chunk, static_cast<size_t>(in.gcount()));
  // A read error looks like the end of the file to the stream.
  bool failed = in.bad();
#else
  uint64_t expected = 0;
  int fd = openRegularFile(path, expected);
  if (fd < 0) return false;
  if (expected > kMaxUserFileBytes) {
    ::close(fd);
    return false;
  }
  data.reserve(static_cast<size_t>(expected));
  char chunk[1 << 16];
  bool failed = false;
  while (data.size() <= kMaxUserFileBytes) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
#endif
  // A file that came out shorter than its size was not read completely; one that grew
  // past the limit while being read is refused like a large one.
  if (failed || data.size() < expected || data.size() > kMaxUserFileBytes) return false;
  out = std::move(data);
  return true;
}

bool readTextFile(const std::string& path, std::string& text, const FileReader& read) {
  std::string bytes;
  if (!read(path, bytes)) {
    text.clear();
    return false;
  }
  if (!decodeTextFile(bytes, text)) text = std::move(bytes);
  return true;
}

}  // namespace kavri
