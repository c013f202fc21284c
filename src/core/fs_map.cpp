// Whole-file views: a read-only mapping where the system gives one, else the file read into
// memory. The data files are never written while kavri runs; on Windows a mapped file
// cannot be truncated under us, elsewhere replacing a data file in place while a program has
// it mapped is not supported.
#include "core/fs_map.h"

#include <utility>

#include "core/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kavri {

FileText::FileText(FileText&& other) noexcept {
  *this = std::move(other);
}

FileText& FileText::operator=(FileText&& other) noexcept {
  if (this == &other) return *this;
  unmap();
  bool ownsText = other.mapped_ == nullptr;
  owned_ = std::move(other.owned_);
  mapped_ = std::exchange(other.mapped_, nullptr);
  mappedSize_ = std::exchange(other.mappedSize_, 0);
  view_ = ownsText ? std::string_view(owned_) : other.view_;
  other.owned_.clear();
  other.view_ = {};
  return *this;
}

bool FileText::open(const std::string& pathUtf8) {
  clear();
  if (map(pathUtf8)) return true;
  if (!readAvailable(pathUtf8, owned_)) return false;
  view_ = owned_;
  return true;
}

void FileText::append(std::string_view more) {
  if (mapped_) {
    std::string copy(view_);
    unmap();
    owned_ = std::move(copy);
  }
  owned_.append(more);
  view_ = owned_;
}

void FileText::clear() {
  unmap();
  owned_.clear();
  view_ = {};
}

#ifdef _WIN32

bool FileText::map(const std::string& pathUtf8) {
  HANDLE file = CreateFileW(pathFromUtf8(pathUtf8).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0 &&
            static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX;
  HANDLE mapping = ok ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
  CloseHandle(file);
  if (!mapping) return false;
  // The view keeps the mapping alive on its own.
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (!view) return false;
  mapped_ = static_cast<const char*>(view);
  mappedSize_ = static_cast<size_t>(size.QuadPart);
  view_ = std::string_view(mapped_, mappedSize_);
  return true;
}

void FileText::releasePages() const {
  // Unlocking pages that were never locked takes them out of the working set.
  if (mapped_) VirtualUnlock(const_cast<char*>(mapped_), mappedSize_);
}

void FileText::unmap() {
  if (mapped_) UnmapViewOfFile(mapped_);
  mapped_ = nullptr;
  mappedSize_ = 0;
}

#else

bool FileText::map(const std::string& pathUtf8) {
  int fd = ::open(pathUtf8.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  void* view = ok ? mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                  : MAP_FAILED;
  ::close(fd);
  if (view == MAP_FAILED) return false;
  mapped_ = static_cast<const char*>(view);
  mappedSize_ = static_cast<size_t>(st.st_size);
  view_ = std::string_view(mapped_, mappedSize_);
  return true;
}

void FileText::releasePages() const {
  // The mapping is private and never written: dropping its pages loses nothing.
  if (mapped_) madvise(const_cast<char*>(mapped_), mappedSize_, MADV_DONTNEED);
}

void FileText::unmap() {
  if (mapped_) munmap(const_cast<char*>(mapped_), mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
}

#endif

}  // namespace kavri
