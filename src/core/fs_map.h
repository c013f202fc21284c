// Read-only views of whole data files. A file is mapped into memory where the system allows
// it: its pages then come straight from the file cache, with no copy and no fresh memory to
// fault in, which is most of what reading the large dictionary files at start-up costs.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

class FileText {
 public:
  FileText() = default;
  // Text held in memory, for lists built by hand.
  explicit FileText(std::string text) : owned_(std::move(text)), view_(owned_) {}
  FileText(FileText&& other) noexcept;
  FileText& operator=(FileText&& other) noexcept;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() { unmap(); }

  // Maps the file at pathUtf8, or reads it when it cannot be mapped; false when it cannot be
  // opened at all (the text is then empty).
  bool open(const std::string& pathUtf8);
  std::string_view view() const { return view_; }
  // Lets the system take back the mapped pages read so far, which stay in the file cache and
  // come back on the next read: a load that checked every byte of a large table need not
  // keep all of it resident for the few pages typing reads. Nothing for a read copy.
  void releasePages() const;
  // Appends to the text, which is copied out of the mapping first if need be.
  void append(std::string_view more);
  void clear();

 private:
  bool map(const std::string& pathUtf8);
  void unmap();

  std::string owned_;
  const char* mapped_ = nullptr;
  size_t mappedSize_ = 0;
  std::string_view view_;
};

}  // namespace kavri
