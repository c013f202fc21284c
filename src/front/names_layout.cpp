// The names window's layout: a list column on the left, the import column on the right,
// the status line across the bottom.
#include "front/names_layout.h"

#include <algorithm>
#include <cstdint>

namespace kavri {

namespace {

// Four lines of the help text in the window's font at the right column's least width.
constexpr int kHelpH = 78;
// Two lines of the status: the counts of an import with the hint to click, its failures.
constexpr int kStatusH = 40;

}  // namespace

int scaleForDpi(int n, unsigned dpi) {
  const int64_t p = static_cast<int64_t>(n) * dpi;
  return static_cast<int>((p >= 0 ? p + 48 : p - 48) / 96);
}

std::vector<ControlRect> namesLayout(int width, int height, unsigned dpi) {
  auto u = [dpi](int n) { return scaleForDpi(n, dpi); };
  const int x0 = u(16);
  const int lw = u(340);
  const int status = height - u(kStatusH + 6);
  const int clear = status - u(34);
  const int buttons = clear - u(36);
  const int rx = x0 + lw + u(24);
  const int rw = std::max(width - rx - x0, u(220));
  const int file = status - u(8) - u(kHelpH) - u(38);
  const int import = file - u(40);
  const int half = rw / 2;
  return {
      {kNamesCountId, x0, u(12), lw, u(20)},
      {kNamesFilterId, x0, u(34), lw, u(160)},
      {kNamesListId, x0, u(64), lw, buttons - u(72)},
      {kNamesEditId, x0, buttons, u(100), u(30)},
      {kNamesDeleteId, x0 + u(106), buttons, u(100), u(30)},
      {kNamesReannotateId, x0 + u(212), buttons, lw - u(212), u(30)},
      {kNamesClearId, x0, clear, lw, u(28)},
      {kNamesStatusId, x0, status, width - 2 * x0, u(kStatusH)},
      {kNamesTypeLabelId, rx, u(12), u(120), u(20)},
      {kNamesPersonId, rx, u(34), u(240), u(22)},
      {kNamesOrgId, rx, u(58), u(240), u(22)},
      {kNamesPasteLabelId, rx, u(88), rw, u(20)},
      {kNamesPasteId, rx, u(110), rw, import - u(118)},
      {kNamesImportTextId, rx, import, half - u(5), u(32)},
      {kNamesImportClipId, rx + half + u(5), import, half - u(5), u(32)},
      {kNamesImportFileId, rx, file, half - u(5), u(30)},
      {kNamesHelpId, rx, status - u(8) - u(kHelpH), rw, u(kHelpH)},
  };
}

}  // namespace kavri
