// The names subcommand: imports a names file and lists, renames, re-reads and deletes the
// names of the user dictionary, printing what the names window would report.
#pragma once

#include <string>

namespace kavri::cli {

// Text of a names file: UTF-8 (a byte-order mark is dropped) or UTF-16 with its mark.
// False when the bytes are neither.
bool decodeNamesFile(const std::string& bytes, std::string& text);

}  // namespace kavri::cli
