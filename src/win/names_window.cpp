// The names window: the sorted, filterable names list with its commands on the left, the
// import from the paste box, the clipboard or a file on the right, a status line below.
// Every change goes to the engine on this thread and is saved in the background.
#include "win/names_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <optional>

#include "core/utf.h"
#include "front/names_import.h"
#include "front/names_layout.h"
#include "front/names_list.h"
#include "front/names_texts.h"
#include "win/dpi.h"
#include "win/handles.h"
#include "win/main_app.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kClass[] = L"kavri_config";
constexpr int kFontPx = 14;
// The list box carries both subclasses, navProc from addControl and listProc on top of it.
constexpr UINT_PTR kNavSubclassId = 1;
constexpr UINT_PTR kListSubclassId = 2;
constexpr UINT kGbkCodePage = 936;
constexpr DWORD kFileNameUnits = 260;

HWND s_wnd = nullptr;
HWND s_list = nullptr;
HWND s_text = nullptr;
HWND s_status = nullptr;
HWND s_label = nullptr;
HWND s_filterBox = nullptr;
HWND s_lastFocus = nullptr;
WindowFont s_font;
unsigned s_dpi = 96;
int s_filter = kNamesAll;
NamesJumpMemory s_jump;
std::vector<std::string> s_lastErrors;
// The whole status text; the control shows it fitted to its width.
std::wstring s_statusText;

int u(int n) {
  return scaleForDpi(n, s_dpi);
}

// The controls keep the font handle they were given, so setFontOnChildren has to follow when
// controls already exist.
void recreateFont() {
  s_font.create(u(kFontPx));
}

// The radio buttons decide the category of an import, not the filter above the list.
int categoryToImport() {
  return namesPersonChecked() ? kNamesPerson : kNamesOrganisation;
}

// ---------------------------------------------------------------- keyboard

bool isPushButton(HWND hwnd) {
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  // The radio buttons are of class Button too, and the type bits keep them out, so Enter does not
  // press them.
  const LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(cls, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// Gives a control the keys of a dialog. Tab and Shift+Tab move the focus, Esc closes the window
// and Enter presses a push button. It serves the names window and the import-error window alike.
LRESULT CALLBACK navProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // GA_ROOT follows parents but not owners, so Esc in the import-error window closes that window
  // and not the names window that owns it.
  const HWND top = GetAncestor(hwnd, GA_ROOT);
  if (msg == WM_KEYDOWN && wParam == VK_TAB) {
    const bool back = GetKeyState(VK_SHIFT) < 0;
    if (HWND next = GetNextDlgTabItem(top, hwnd, back)) {
      SetFocus(next);
      // An edit control entered by Tab selects its text, as in a dialog.
      wchar_t cls[16] = {};
      GetClassNameW(next, cls, 16);
      if (lstrcmpiW(cls, L"Edit") == 0 && !(GetWindowLongW(next, GWL_STYLE) & ES_MULTILINE))
        SendMessageW(next, EM_SETSEL, 0, -1);
    }
    return 0;
  }
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    // With the filter dropped down, Esc goes to the combo box and closes its list instead of the
    // window.
    if (lstrcmpiW(cls, L"ComboBox") == 0 && SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0))
      return DefSubclassProc(hwnd, msg, wParam, lParam);
    // Posted, not sent: WM_CLOSE destroys this very control, which must first return from the
    // current message.
    PostMessageW(top, WM_CLOSE, 0, 0);
    return 0;
  }
  if (msg == WM_KEYDOWN && wParam == VK_RETURN && isPushButton(hwnd)) {
    SendMessageW(hwnd, BM_CLICK, 0, 0);
    return 0;
  }
  // TranslateMessage has already queued a character for the keys handled above. Unless it is
  // swallowed, a Tab would be typed into the paste box. Enter is dropped for push buttons alone,
  // so the paste box still gets its line breaks.
  if (msg == WM_CHAR &&
      (wParam == L'\t' || wParam == 0x1B || (wParam == L'\r' && isPushButton(hwnd))))
    return 0;
  // A subclass must be removed before its window is gone; the message still goes on down the
  // chain.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, navProc, kNavSubclassId);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- list

void focusItem(int index) {
  // Index -1 means all rows, so this clears the selection before one row is selected. LB_SETSEL
  // takes the index in lParam, while the two messages after it take it in wParam.
  SendMessageW(s_list, LB_SETSEL, FALSE, -1);
  SendMessageW(s_list, LB_SETSEL, TRUE, index);
  SendMessageW(s_list, LB_SETCARETINDEX, index, FALSE);
  SendMessageW(s_list, LB_SETTOPINDEX, index, 0);
}

// Finds the row for a typed letter. groups[i] is the letter of row i, because refreshList fills
// the box from the same sortedNames() order, so jump.target can be used as a row index. The caller
// lets through only A-Z and a-z, which makes the casts to char lossless.
void jumpToInitial(wchar_t ch) {
  const std::vector<Entry> names = sortedNames();
  std::vector<char> groups;
  groups.reserve(names.size());
  for (const Entry& e : names) groups.push_back(namesGroupLetter(e));
  const NamesJump jump = namesJumpTo(groups, static_cast<char>(ch), s_jump);
  if (jump.target < 0) return;
  focusItem(jump.target);
  // A jump may have a target but no matches; the cursor then moves and the status line stays as it
  // was.
  if (jump.matches > 0)
    namesSetStatus(namesJumpStatus(static_cast<char>(ch),
                                   names[static_cast<size_t>(jump.target)].word, jump.matches));
}

void deleteSelected() {
  const std::vector<std::string> words = selectedWords();
  if (words.empty()) {
    namesSetStatus(kNamesNothingToDelete);
    return;
  }
  const std::wstring question = wideOf(namesDeleteQuestion(words.front(), words.size()));
  if (MessageBoxW(s_wnd, question.c_str(), L"kavri", MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  const size_t removed = appRoot().engine.removeNames(words);
  scheduleSave();
  refreshList(nullptr);
  namesSetStatus(namesDeletedStatus(removed));
}

// Sees each message before navProc, because it is installed later. What it does not handle, such
// as Tab and Esc, reaches navProc through DefSubclassProc.
LRESULT CALLBACK listProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg == WM_CHAR &&
      ((wParam >= L'a' && wParam <= L'z') || (wParam >= L'A' && wParam <= L'Z'))) {
    // The letter is consumed, since the list box would otherwise run its own search by the first
    // character of the rows.
    jumpToInitial(static_cast<wchar_t>(wParam));
    return 0;
  }
  if (msg == WM_KEYDOWN) {
    if (wParam == VK_DELETE) {
      deleteSelected();
      return 0;
    }
    if (wParam == VK_RETURN) {
      editSelected();
      return 0;
    }
    // Ctrl+A arrives as character 1 in WM_CHAR, not as a letter, so it does not set off a jump.
    if (wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
      SendMessageW(hwnd, LB_SETSEL, TRUE, -1);
      return 0;
    }
  }
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, listProc, kListSubclassId);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- import

void reportImport(const char* source, const Engine::ImportResult& result) {
  // A clean import stores an empty list, which also ends the link on the status line.
  s_lastErrors = result.messages;
  namesSetStatus(importReportStatus(source, result));
}

// Every line of the text counts, blank ones included, so that the line numbers of the
// failures are those of the text.
void importText(const std::string& text, const char* source) {
  const Engine::ImportResult result =
      appRoot().engine.importNamesFromText(text, categoryToImport());
  if (importFoundNoName(result)) {
    s_lastErrors.clear();
    namesSetStatus(kNamesNoLines);
    return;
  }
  scheduleSave();
  refreshList(nullptr);
  reportImport(source, result);
}

void importPasteBox() {
  importText(windowTextUtf8(s_text), kNamesSourceText);
  SetWindowTextW(s_text, L"");
  SetFocus(s_text);
}

// The clipboard's text up to its terminating zero; nullopt when it cannot be opened.
std::optional<std::wstring> clipboardText() {
  if (!OpenClipboard(s_wnd)) return std::nullopt;
  std::wstring text;
  // The handle belongs to the clipboard: it is not freed here, and its text is copied before
  // CloseClipboard.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The block may be larger than the text, so the search for the zero is bounded by its size.
      // A block of 16 bytes is 8 units; if it holds "ab" and a zero, the result is "ab".
      const size_t n = GlobalSize(data) / sizeof(wchar_t);
      text.assign(units, std::find(units, units + n, L'\0'));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void importClipboard() {
  const std::optional<std::wstring> text = clipboardText();
  if (!text) {
    namesSetStatus(kNamesClipboardBusy);
    return;
  }
  if (text->empty()) {
    namesSetStatus(kNamesClipboardEmpty);
    return;
  }
  importText(utf8FromUtf16(*text), kNamesSourceClipboard);
}

// Handed to decodeNamesFile as the converter for GBK bytes. The first call only measures and the
// second converts. With an explicit length no terminating zero is counted, so n is exactly the
// size of the text.
std::string gbkToUtf8(std::string_view bytes) {
  // MultiByteToWideChar treats a length of 0 as an error.
  if (bytes.empty()) return {};
  const int len = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(kGbkCodePage, 0, bytes.data(), len, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kGbkCodePage, 0, bytes.data(), len, wide.data(), n);
  return utf8FromUtf16(wide);
}

std::optional<std::wstring> askFileName() {
  // The first unit must be zero, or the dialog would take the buffer as a file name to start with.
  wchar_t name[kFileNameUnits] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = s_wnd;
  // Pairs of label and pattern, each ended by a zero. The zero written last and the literal's own
  // terminator form the double zero that ends the list.
  ofn.lpstrFilter = L"文本文件 (*.txt;*.csv)\0*.txt;*.csv\0所有文件 (*.*)\0*.*\0";
  ofn.lpstrFile = name;
  ofn.nMaxFile = kFileNameUnits;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // Cancel and a failure of the dialog look the same here, and importFile ends quietly on both.
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return std::wstring(name);
}

void importFile() {
  const std::optional<std::wstring> path = askFileName();
  if (!path) return;
  UniqueHandle file(CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    namesSetStatus(kNamesFileUnreadable);
    return;
  }
  LARGE_INTEGER size{};
  std::optional<uint64_t> bytesInFile;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart >= 0)
    bytesInFile = static_cast<uint64_t>(size.QuadPart);
  if (const std::optional<std::string> problem = namesFileSizeProblem(bytesInFile)) {
    namesSetStatus(*problem);
    return;
  }
  std::string bytes(static_cast<size_t>(*bytesInFile), '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
    namesSetStatus(kNamesFileUnreadable);
    return;
  }
  bytes.resize(got);
  importText(decodeNamesFile(bytes, gbkToUtf8), kNamesSourceText);
}

// ---------------------------------------------------------------- other commands

bool confirm(const std::string& question, UINT icon) {
  return MessageBoxW(s_wnd, wideOf(question).c_str(), L"kavri", icon | MB_YESNO) == IDYES;
}

// Works on all names whatever the filter shows, so the count in the question can be larger than
// the list. The radio buttons are passed along as for an import.
void reannotate() {
  std::vector<Entry> all;
  appRoot().engine.dict().listNames(all, kNamesAll);
  if (all.empty()) {
    namesSetStatus(kNamesEmptyList);
    return;
  }
  if (!confirm(namesReannotateQuestion(all.size()), MB_ICONQUESTION)) return;
  const Engine::ImportResult result = appRoot().engine.reannotateNames(namesPersonChecked(), false);
  scheduleSave();
  refreshList(nullptr);
  namesSetStatus(namesReannotateStatus(result));
}

void clearCategory() {
  std::vector<Entry> names;
  appRoot().engine.dict().listNames(names, s_filter);
  if (names.empty()) {
    namesSetStatus(namesClearEmptyStatus(s_filter));
    return;
  }
  if (!confirm(namesClearQuestion(s_filter, names.size()), MB_ICONWARNING)) return;
  const int removed = appRoot().engine.removeNamesByCat(s_filter);
  scheduleSave();
  refreshList(nullptr);
  namesSetStatus(namesClearedStatus(s_filter, removed));
}

// ---------------------------------------------------------------- window

HWND addControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                DWORD exStyle = 0) {
  // Position and size are placeholders; layout() finds the control by its id and moves it.
  HWND control = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  namesAddKeyNavigation(control);
  return control;
}

// In creation order, which is also the order of Tab.
void createControls(HWND hwnd) {
  const DWORD tab = WS_TABSTOP;
  s_label = addControl(hwnd, L"STATIC", L"已导入名单（全部，0 条）", 0, kNamesCountId);
  s_filterBox = addControl(hwnd, L"COMBOBOX", L"", tab | CBS_DROPDOWNLIST | WS_VSCROLL,
                           kNamesFilterId, WS_EX_CLIENTEDGE);
  for (const int cat : {kNamesAll, kNamesPerson, kNamesOrganisation, kNamesUnclassified})
    SendMessageW(s_filterBox, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wideOf(namesCategoryName(cat)).c_str()));
  SendMessageW(s_filterBox, CB_SETCURSEL, static_cast<WPARAM>(s_filter + 1), 0);
  s_list = addControl(hwnd, L"LISTBOX", L"",
                      WS_VSCROLL | tab | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                      kNamesListId, WS_EX_CLIENTEDGE);
  SetWindowSubclass(s_list, listProc, kListSubclassId, 0);
  addControl(hwnd, L"BUTTON", L"编辑选中", tab, kNamesEditId);
  addControl(hwnd, L"BUTTON", L"删除选中", tab, kNamesDeleteId);
  addControl(hwnd, L"BUTTON", L"重算注音", tab, kNamesReannotateId);
  addControl(hwnd, L"BUTTON", L"清空当前类别（重建用）", tab, kNamesClearId);
  addControl(hwnd, L"STATIC", L"导入类型：", 0, kNamesTypeLabelId);
  HWND person = addControl(hwnd, L"BUTTON", L"人名（首字按姓氏读音）",
                           WS_GROUP | tab | BS_AUTORADIOBUTTON, kNamesPersonId);
  SendMessageW(person, BM_SETCHECK, BST_CHECKED, 0);
  addControl(hwnd, L"BUTTON", L"机构名（按普通读音）", tab | BS_AUTORADIOBUTTON, kNamesOrgId);
  addControl(hwnd, L"STATIC", L"粘贴名单（一行一个，拼音自动生成）：", WS_GROUP,
             kNamesPasteLabelId);
  s_text = addControl(hwnd, L"EDIT", L"",
                      WS_VSCROLL | tab | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                      kNamesPasteId, WS_EX_CLIENTEDGE);
  addControl(hwnd, L"BUTTON", L"导入上面的文本", tab, kNamesImportTextId);
  addControl(hwnd, L"BUTTON", L"从剪贴板导入", tab, kNamesImportClipId);
  addControl(hwnd, L"BUTTON", L"从文件导入…", tab, kNamesImportFileId);
  addControl(hwnd, L"STATIC",
             L"名单分「人名 / 机构名」两类分开存放，可按类别筛选、清空、独立重建。"
             L"列表按拼音首字母排序，敲字母（A-Z）跳到该字母组。"
             L"Ctrl/Shift 多选、Ctrl+A 全选、Delete 删除、回车或双击编辑。",
             0, kNamesHelpId);
  // Two lines, each fitted to the width by fitStatus: the counts with the click hint, then
  // the first failures.
  s_status =
      addControl(hwnd, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, kNamesStatusId);
}

// Shows s_statusText in the status control, each line cut with an ellipsis where the
// control's width ends.
void fitStatus() {
  if (!s_status) return;
  RECT rc{};
  GetClientRect(s_status, &rc);
  HDC dc = GetDC(s_status);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, s_font.get());
  const std::wstring shown =
      fitStatusLines(s_statusText, rc.right - rc.left, [dc](std::wstring_view line) {
        SIZE size{};
        GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &size);
        return static_cast<int>(size.cx);
      });
  SelectObject(dc, old);
  ReleaseDC(s_status, dc);
  SetWindowTextW(s_status, shown.c_str());
}

void layout(HWND hwnd) {
  if (!s_list) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  for (const ControlRect& r : namesLayout(client.right, client.bottom, s_dpi))
    MoveWindow(GetDlgItem(hwnd, r.id), r.x, r.y, r.w, r.h, TRUE);
  fitStatus();
}

// SWP_NOMOVE makes the two zeros for the position count for nothing.
void resizeToDpi(HWND hwnd, UINT flags) {
  SetWindowPos(hwnd, nullptr, 0, 0, u(kNamesWindowW), u(kNamesWindowH),
               flags | SWP_NOZORDER | SWP_NOMOVE);
}

void onCreate(HWND hwnd) {
  s_wnd = hwnd;
  // cfgShow sized the window by the screen's DPI, but it may have opened on a monitor with another
  // one. A result of 0 keeps the first value.
  if (const unsigned dpi = dpiForWindow(hwnd)) s_dpi = dpi;
  recreateFont();
  RECT r{};
  GetWindowRect(hwnd, &r);
  // The window is resized only if its real DPI gave other measures than those it was created with.
  if (r.right - r.left != u(kNamesWindowW) || r.bottom - r.top != u(kNamesWindowH))
    resizeToDpi(hwnd, 0);
  createControls(hwnd);
  // Needs both the font and the controls, so it follows recreateFont and createControls.
  setFontOnChildren(hwnd, s_font.get());
  layout(hwnd);
  refreshList(nullptr);
}

// Brings the window to its standard size for the new DPI; a size the user had set is not kept.
// s_dpi changes first, because the font, the window size and the layout are all derived from it.
void onDpiChanged(HWND hwnd, unsigned dpi) {
  if (dpi == 0 || dpi == s_dpi) return;
  s_dpi = dpi;
  recreateFont();
  setFontOnChildren(hwnd, s_font.get());
  resizeToDpi(hwnd, SWP_NOACTIVATE);
  layout(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void onCommand(int id, int code) {
  switch (id) {
    case kNamesListId:
      // The list reports double clicks only because it was created with LBS_NOTIFY.
      if (code == LBN_DBLCLK) editSelected();
      break;
    case kNamesEditId:
      editSelected();
      break;
    case kNamesDeleteId:
      deleteSelected();
      break;
    case kNamesImportTextId:
      importPasteBox();
      break;
    case kNamesImportClipId:
      importClipboard();
      break;
    case kNamesImportFileId:
      importFile();
      break;
    case kNamesReannotateId:
      reannotate();
      break;
    case kNamesFilterId:
      // The combo box also sends codes for focus and for opening its list, which must not refill
      // the names.
      if (code == CBN_SELCHANGE) {
        s_filter = namesFilterOfComboIndex(
            static_cast<int>(SendMessageW(s_filterBox, CB_GETCURSEL, 0, 0)));
        refreshList(nullptr);
      }
      break;
    case kNamesClearId:
      clearCategory();
      break;
    case kNamesStatusId:
      if (code == STN_CLICKED && !s_lastErrors.empty()) showImportErrors(s_wnd);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK cfgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      onCreate(hwnd);
      return 0;
    case WM_SIZE:
      layout(hwnd);
      return 0;
    case WM_DPICHANGED:
      onDpiChanged(hwnd, HIWORD(wParam));
      return 0;
    case WM_SETCURSOR:
      // The status line is a link while it has failures to show.
      if (reinterpret_cast<HWND>(wParam) == s_status && !s_lastErrors.empty()) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // Back from another window the keys go where they went before, as in a dialog.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) s_lastFocus = focus;
      } else if (!HIWORD(wParam)) {
        SetFocus(s_lastFocus && IsWindow(s_lastFocus) ? s_lastFocus : s_list);
      }
      return 0;
    case WM_COMMAND:
      onCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      s_wnd = s_list = s_text = s_status = s_label = s_filterBox = s_lastFocus = nullptr;
      s_statusText.clear();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool registerClass(HINSTANCE instance) {
  return registerWindowClass(instance, cfgProc, kClass);
}

}  // namespace

// ---------------------------------------------------------------- shared with the others

HWND namesWindow() {
  return s_wnd;
}
HFONT namesFont() {
  return s_font.get();
}
unsigned namesDpi() {
  return s_dpi;
}
// A reference to the live list: the next import replaces its content, so it should not be held
// across one.
const std::vector<std::string>& namesLastErrors() {
  return s_lastErrors;
}

void namesSetStatus(const std::string& utf8) {
  s_statusText = wideOf(utf8);
  fitStatus();
}

bool namesPersonChecked() {
  // Without a window the answer is false, the same as with the organisation button checked.
  return s_wnd && IsDlgButtonChecked(s_wnd, kNamesPersonId) == BST_CHECKED;
}

std::string windowTextUtf8(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  if (n <= 0) return {};
  // GetWindowTextW counts the terminating zero in its limit. For "ab", n is 2, the buffer has 3
  // units, and the resize cuts it to the 2 that were copied.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), n + 1)));
  return utf8FromUtf16(text);
}

std::wstring wideOf(const std::string& utf8) {
  return utf16FromUtf8(utf8);
}

void namesAddKeyNavigation(HWND control) {
  if (control) SetWindowSubclass(control, navProc, kNavSubclassId, 0);
}

// The one source of the row order. refreshList fills the box from it, and jumpToInitial and
// selectedWords call it again to turn rows into names. That holds only while the box matches the
// dictionary and s_filter, so a change to either must be followed by refreshList.
std::vector<Entry> sortedNames() {
  std::vector<Entry> names;
  appRoot().engine.dict().listNames(names, s_filter);
  sortNames(names);
  return names;
}

// Refills the box and the count label. select names the word to select afterwards; with null, or a
// word the filter hides, no row is selected.
void refreshList(const std::string* select) {
  if (!s_list) return;
  const std::vector<Entry> names = sortedNames();
  // Stops repainting during the refill. Nothing added meanwhile is drawn, which is why the end
  // turns it on again and invalidates the box.
  SendMessageW(s_list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(s_list, LB_RESETCONTENT, 0, 0);
  int selectIndex = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    SendMessageW(s_list, LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wideOf(namesListLine(names[i])).c_str()));
    if (select && names[i].word == *select) selectIndex = static_cast<int>(i);
  }
  if (selectIndex >= 0) {
    SendMessageW(s_list, LB_SETSEL, TRUE, selectIndex);
    SendMessageW(s_list, LB_SETCARETINDEX, selectIndex, FALSE);
  }
  SendMessageW(s_list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(s_list, nullptr, TRUE);
  SetWindowTextW(s_label, wideOf(namesCountLabel(s_filter, names.size())).c_str());
}

// Turns selected rows into words: with rows 0 and 2 selected, count is 2, indexes is {0, 2}, and
// the words of those two entries are returned. An index beyond the names is skipped.
std::vector<std::string> selectedWords() {
  if (!s_list) return {};
  const int count = static_cast<int>(SendMessageW(s_list, LB_GETSELCOUNT, 0, 0));
  // Covers an empty selection and LB_ERR, both before count is used as a size.
  if (count <= 0) return {};
  std::vector<int> indexes(static_cast<size_t>(count));
  const int got = static_cast<int>(
      SendMessageW(s_list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indexes.data())));
  indexes.resize(static_cast<size_t>(std::max(got, 0)));
  const std::vector<Entry> names = sortedNames();
  std::vector<std::string> words;
  for (int i : indexes)
    if (i >= 0 && static_cast<size_t>(i) < names.size())
      words.push_back(names[static_cast<size_t>(i)].word);
  return words;
}

void cfgShow(HINSTANCE instance) {
  if (s_wnd && IsWindow(s_wnd)) {
    ShowWindow(s_wnd, IsIconic(s_wnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(s_wnd);
    // Picks up names changed by other means since the last fill.
    refreshList(nullptr);
    return;
  }
  if (!registerClass(instance)) return;
  // A first guess that u() needs for the size below; onCreate corrects it once the window exists.
  s_dpi = static_cast<unsigned>(screenDpi());
  HWND hwnd = CreateWindowExW(0, kClass, wideOf(kNamesTitle).c_str(), WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, u(kNamesWindowW), u(kNamesWindowH),
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(s_list);
}

void cfgDemoImportErrors(HINSTANCE instance) {
  s_lastErrors = demoImportErrors();
  cfgShow(instance);
  // The status line as after an import of a long list with these failures.
  Engine::ImportResult result;
  result.messages = s_lastErrors;
  result.done = 1196;
  result.notNames = 2;
  result.total = result.done + result.notNames + static_cast<int>(result.messages.size());
  namesSetStatus(importReportStatus(kNamesSourceText, result));
  if (s_wnd && !s_lastErrors.empty()) showImportErrors(s_wnd);
}

}  // namespace kavri
