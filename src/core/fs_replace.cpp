// Safe replacement of user files and the whole-file reader used for them.
#include "core/fs_replace.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kavri {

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
    auto out =
        std::make_unique<std::ofstream>(pathFromUtf8(tmpPath), std::ios::binary | std::ios::trunc);
    if (!*out) return nullptr;
    return out;
  };
  ops.close = [](std::ostream& out) {
    out.flush();
    if (auto* file = dynamic_cast<std::ofstream*>(&out)) file->close();
    return !out.fail();
  };
  ops.replace = replaceFile;
  return ops;
}

FileWriteOps& fileWriteOps() {
  static FileWriteOps s_ops = defaultFileWriteOps();
  return s_ops;
}

bool writeFileSafely(const std::string& path, const std::string& content) {
  const FileWriteOps& ops = fileWriteOps();
  std::string tmp = path + ".tmp";
  std::unique_ptr<std::ostream> out = ops.open(tmp);
  if (!out) return false;
  out->write(content.data(), static_cast<std::streamsize>(content.size()));
  bool complete = !out->fail();
  complete = ops.close(*out) && complete;
  out.reset();
  if (!complete) {
    // A truncated copy must never be mistaken for the real file later.
    std::error_code ec;
    std::filesystem::remove(pathFromUtf8(tmp), ec);
    return false;
  }
  return ops.replace(tmp, path);
}

bool readWholeFile(const std::string& path, std::string& out) {
  out.clear();
  std::error_code ec;
  std::filesystem::path p = pathFromUtf8(path);
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  uintmax_t expected = std::filesystem::file_size(p, ec);
  if (ec) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::string data;
  data.reserve(static_cast<size_t>(expected));
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    data.append(chunk, static_cast<size_t>(in.gcount()));
  // A read error looks like the end of the file to the stream; a file that came out
  // shorter than its size was not read completely.
  if (in.bad() || data.size() < expected) return false;
  out = std::move(data);
  return true;
}

FileReader& fileReader() {
  static FileReader s_reader = readWholeFile;
  return s_reader;
}

}  // namespace kavri
