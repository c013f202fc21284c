// Feeds arbitrary bytes to the decoder of names files and user dictionaries (UTF-8, with or
// without a byte-order mark, or UTF-16 either way round with one) and checks its promises:
// accepted text is well-formed UTF-8, plain UTF-8 comes out unchanged, and the same text
// saved as UTF-16 decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/utf.h"

namespace {

std::string asUtf16(const std::string& utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (wchar_t u : kavri::utf16FromUtf8(utf8)) {
    char hi = static_cast<char>((u >> 8) & 0xFF), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  if (!kavri::decodeTextFile(bytes, text)) {
    if (!text.empty()) std::abort();
    return 0;
  }
  if (!kavri::isValidUtf8(text)) std::abort();
  bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                bytes.starts_with("\xFE\xFF");
  if (!marked && text != bytes) std::abort();
  for (bool bigEndian : {false, true}) {
    std::string again;
    if (!kavri::decodeTextFile(asUtf16(text, bigEndian), again) || again != text) std::abort();
  }
  return 0;
}
