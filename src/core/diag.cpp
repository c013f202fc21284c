// The diagnostics sink of the conversion core.
#include "core/diag.h"

namespace kavri {

DiagSink& diagSink() {
  static DiagSink s_sink;
  return s_sink;
}

void diagLog(const std::string& line) {
  if (const DiagSink& sink = diagSink()) sink(line);
}

}  // namespace kavri
