// Feeds arbitrary bytes to the Traditional-script conversion: as text through the shipped
// tables, and as a table file of its own. Valid text must come out valid, and Simplified
// characters map one to one in the standard and Hong Kong scripts (only Taiwan's phrases
// change lengths, 软件 → 軟體 stays two but U盘 → 隨身碟 does not).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/script/script_convert.h"
#include "core/utf.h"

namespace {

const kavri::ScriptConverter& shipped() {
  static const kavri::ScriptConverter s_conv = [] {
    kavri::ScriptConverter c;
    std::string why;
    if (!c.load(std::string(KAVRI_DATA_DIR) + "/" + kavri::kScriptFileName, why)) std::abort();
    return c;
  }();
  return s_conv;
}

size_t chars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    char32_t cp;
    const size_t len = kavri::decodeUtf8(s, i, cp);
    i += len == 0 ? 1 : len;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool valid = kavri::isValidUtf8(bytes);
  for (kavri::OutputScript script :
       {kavri::OutputScript::simplified, kavri::OutputScript::traditional, kavri::OutputScript::tw,
        kavri::OutputScript::hk}) {
    const std::string out = shipped().convert(bytes, script);
    if (script == kavri::OutputScript::simplified && out != bytes) std::abort();
    if (valid && !kavri::isValidUtf8(out)) std::abort();
    if (valid && script != kavri::OutputScript::tw && chars(out) != chars(bytes)) std::abort();
  }
  kavri::ScriptConverter own;
  std::string why;
  if (own.loadBytes(std::string(bytes), why)) {
    own.verifyChecksum();
    own.convert("头发发现软件为户", kavri::OutputScript::tw);
    own.convert("头发发现软件为户", kavri::OutputScript::hk);
  }
  return 0;
}
