// Importing a names list from the window: decoding, lines and the report.
#include "front/names_import.h"

#include "core/utf.h"

namespace kavri {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
// Matches the two failures importReportStatus writes out by hand; the closing ellipsis appears
// from the third on, so change both together.
constexpr size_t kShownFailures = 2;

// Length of the sequence a lead byte announces; 0 for a byte that cannot lead.
size_t sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

std::string utf16LeToUtf8(std::string_view bytes) {
  std::wstring units;
  units.reserve(bytes.size() / 2);
  // Stopping at i + 1 keeps both bytes of a unit inside the input, and a lone last byte is left
  // out.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[i]);
    const auto hi = static_cast<unsigned char>(bytes[i + 1]);
    // The low byte comes first: 2D 4E gives 0x4E2D. The unsigned casts above stop a byte from 0x80
    // up being sign-extended into the other half.
    units.push_back(static_cast<wchar_t>(lo | (hi << 8)));
  }
  return utf8FromUtf16(units);
}

}  // namespace

// Checks the shape of the sequences and not the code points. Plain ASCII and empty input pass; the
// GBK bytes D6 D0 fail, since D6 announces two bytes and D0 is no continuation byte.
bool looksLikeUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = sequenceLength(static_cast<unsigned char>(bytes[i]));
    // A sequence cut off by the end of the input counts as a mismatch, which also keeps the loop
    // below within bounds.
    if (n == 0 || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The marks are tested before the guess: a UTF-8 mark would pass looksLikeUtf8 and stay glued to
// the first name, and FF FE would fail it and go to gbk.
std::string decodeNamesFile(std::string_view bytes, const CodePageDecoder& gbk) {
  if (bytes.starts_with(kUtf8Bom)) return std::string(bytes.substr(kUtf8Bom.size()));
  if (bytes.starts_with(kUtf16LeBom)) return utf16LeToUtf8(bytes.substr(kUtf16LeBom.size()));
  if (looksLikeUtf8(bytes)) return std::string(bytes);
  return gbk ? gbk(bytes) : std::string();
}

std::optional<std::string> namesFileSizeProblem(std::optional<uint64_t> size) {
  // An unknown size gets the same text as an empty file. A file of exactly kMaxNamesFileBytes is
  // still accepted.
  if (!size || *size == 0) return "文件为空";
  if (*size > kMaxNamesFileBytes)
    return "文件太大（超过 16 MB），不像是名单：请只保留名单那一列再导入";
  return std::nullopt;
}

std::string importCountsText(std::string_view source, const Engine::ImportResult& result) {
  return std::string(source) + " " + std::to_string(result.total) + " 行：成功 " +
         std::to_string(result.done) + "，已存在跳过 " + std::to_string(result.skipped) +
         "，非名称跳过 " + std::to_string(result.notNames) + "，失败 " +
         std::to_string(result.messages.size());
}

bool importFoundNoName(const Engine::ImportResult& result) {
  // Also true when no line was counted, as 0 equals 0.
  return result.total == result.notNames;
}

std::string importReportStatus(std::string_view source, const Engine::ImportResult& result) {
  const auto& failures = result.messages;
  std::string status = importCountsText(source, result);
  if (failures.empty()) return status;
  status += "\n【点击这里看全部失败明细】" + failures[0];
  if (failures.size() > 1) status += "；" + failures[1];
  if (failures.size() > kShownFailures) status += " …";
  return status;
}

std::wstring fitStatusLines(std::wstring_view text, int maxWidth,
                            const std::function<int(std::wstring_view)>& measure) {
  std::wstring out;
  // Running up to and including text.size() keeps an empty last line after a trailing line break,
  // and empty text gives one empty line.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring line(text.substr(start, end - start));
    // A line that fits is left alone without reserving room for the ellipsis. If not even the
    // ellipsis fits, the loop empties the line and the ellipsis stands by itself.
    if (measure(line) > maxWidth) {
      // Never between the halves of a surrogate pair.
      while (!line.empty() && measure(line + L"…") > maxWidth) {
        line.pop_back();
        if (!line.empty() && line.back() >= 0xD800 && line.back() <= 0xDBFF) line.pop_back();
      }
      line += L"…";
    }
    if (start > 0) out += L'\n';
    out += line;
    start = end + 1;
  }
  return out;
}

std::string joinErrorLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

// The output follows the order of indexes, not of lines, and a repeated index repeats its line.
std::string joinErrorLines(const std::vector<std::string>& lines, const std::vector<int>& indexes) {
  std::string text;
  for (int i : indexes) {
    if (i < 0 || static_cast<size_t>(i) >= lines.size()) continue;
    if (!text.empty()) text += "\r\n";
    text += lines[static_cast<size_t>(i)];
  }
  return text;
}

std::vector<std::string> demoImportErrors() {
  return {"第 390 行「王桛」：未收录的字：桛", "第 954 行「陈烪明」：未收录的字：烪",
          "第 1201 行「测试条目」：拼音音节不合法：ce si"};
}

}  // namespace kavri
