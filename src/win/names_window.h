// The names window ("kavri 设置 - 名单管理") and the two small windows it opens: the list of
// the last import's failures and the entry-edit dialog. GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/entry.h"

namespace kavri {

// Opens the names window, or brings the open one to the front and refreshes it.
void cfgShow(HINSTANCE instance);
// "--demo-imperr": sample failures in the names window and the import-error window.
void cfgDemoImportErrors(HINSTANCE instance);

// What the two small windows use of the names window.
HWND namesWindow();
HFONT namesFont();
unsigned namesDpi();
void namesSetStatus(const std::string& utf8);
std::vector<std::string> selectedWords();
std::vector<Entry> sortedNames();
void refreshList(const std::string* select);
bool namesPersonChecked();
const std::vector<std::string>& namesLastErrors();

// Text of a window or control as UTF-8, and UTF-8 as a window text.
std::string windowTextUtf8(HWND hwnd);
std::wstring wideOf(const std::string& utf8);

// Tab and Shift+Tab move between the controls of `control`'s top-level window, Enter clicks a
// push button, Esc closes the window: the process's message loop is no dialog loop.
void namesAddKeyNavigation(HWND control);

// The import-error window (names_imperr.cpp); only called with failures to show.
void showImportErrors(HWND owner);
// The entry-edit dialog for the one selected name (names_editdlg.cpp).
void editSelected();

}  // namespace kavri
