// Importing a names list from the window: the bytes of a file turned into text, the text
// into lines, and the status line that reports an import.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"

namespace kavri {

// A names list is a few thousand lines; a file beyond this is something else, and reading it
// whole would stall the thread that also serves the keyboard hook.
inline constexpr uint64_t kMaxNamesFileBytes = 16u * 1024u * 1024u;

// Turns the bytes of a legacy code page into UTF-8 (on Windows: GBK through the system).
using CodePageDecoder = std::function<std::string(std::string_view bytes)>;

// Every byte from 0x80 up leads a complete 2-, 3- or 4-byte sequence by its top bits.
bool looksLikeUtf8(std::string_view bytes);

// The text of a names file as UTF-8: after a UTF-8 byte-order mark, UTF-16LE after its mark
// (an odd last byte dropped), UTF-8 as it is, anything else through `gbk`.
std::string decodeNamesFile(std::string_view bytes, const CodePageDecoder& gbk);

// Whether a file of `size` bytes (nullopt: unknown) is read; else the status text to show.
std::optional<std::string> namesFileSizeProblem(std::optional<uint64_t> size);

// What an import did with every non-empty line it read:
// "读取 6 行：成功 2，已存在跳过 0，非名称跳过 3，失败 1".
std::string importCountsText(std::string_view source, const Engine::ImportResult& result);

// Whether the text read held no name at all (only blank, comment, header or non-name lines).
bool importFoundNoName(const Engine::ImportResult& result);

// The status line after an import: the counts, and with failures a second line of the click
// hint and then the first two failures, so that the hint is never the part a narrow window
// cuts off.
std::string importReportStatus(std::string_view source, const Engine::ImportResult& result);

// Each line of text (lines end at '\n') cut to maxWidth by measure, an ellipsis in place of
// what does not fit.
std::wstring fitStatusLines(std::wstring_view text, int maxWidth,
                            const std::function<int(std::wstring_view)>& measure);

// The failure lines of the import-error window joined by CR LF: all of them, or those at
// `indexes` (indexes outside `lines` are skipped).
std::string joinErrorLines(const std::vector<std::string>& lines);
std::string joinErrorLines(const std::vector<std::string>& lines, const std::vector<int>& indexes);

// The sample failures that "--demo-imperr" shows.
std::vector<std::string> demoImportErrors();

}  // namespace kavri
