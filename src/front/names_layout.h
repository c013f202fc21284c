// Where the names window puts its controls for a client size and DPI, and the ids of those
// controls (which the end-to-end tests read back as well).
#pragma once

#include <vector>

namespace kavri {

// Control ids of the names window.
inline constexpr int kNamesListId = 2001;
inline constexpr int kNamesPasteId = 2002;
inline constexpr int kNamesImportTextId = 2003;
inline constexpr int kNamesDeleteId = 2004;
inline constexpr int kNamesImportFileId = 2005;
inline constexpr int kNamesStatusId = 2006;
inline constexpr int kNamesPersonId = 2007;
inline constexpr int kNamesOrgId = 2008;
inline constexpr int kNamesCountId = 2009;
inline constexpr int kNamesImportClipId = 2010;
inline constexpr int kNamesTypeLabelId = 2011;
inline constexpr int kNamesPasteLabelId = 2012;
inline constexpr int kNamesHelpId = 2013;
inline constexpr int kNamesEditId = 2014;
inline constexpr int kNamesReannotateId = 2015;
inline constexpr int kNamesFilterId = 2016;
inline constexpr int kNamesClearId = 2017;

// The window's outer size at 96 DPI, scaled like everything else.
inline constexpr int kNamesWindowW = 760;
inline constexpr int kNamesWindowH = 480;

struct ControlRect {
  int id = 0;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// n scaled from 96 DPI to `dpi`, rounded like MulDiv.
int scaleForDpi(int n, unsigned dpi);

// Every control of the names window for a client area of `width` × `height` pixels. The
// combo box's height includes its drop-down.
std::vector<ControlRect> namesLayout(int width, int height, unsigned dpi);

}  // namespace kavri
