// The entry-edit dialog: the word and the pinyin of one name, modal over the names window.
#include "front/names_edit.h"
#include "front/names_layout.h"
#include "front/names_texts.h"
#include "win/main_app.h"
#include "win/names_window.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kClass[] = L"kavri_edit";
constexpr int kWordId = 2201;
constexpr int kPinyinId = 2202;
constexpr int kWordLabelId = 2203;
constexpr int kPinyinLabelId = 2204;
// runModal sends this id and kCancelId itself when Enter is pressed, so the keys and the buttons
// end in the same branch of editProc.
constexpr int kOkId = 2205;
constexpr int kCancelId = 2206;
constexpr int kHintId = 2207;
// The dialog's outer size at 96 DPI: wide enough for the hint line in the window's font.
constexpr int kDialogW = 400;
constexpr int kDialogH = 180;

// word and pinyin hold the values the dialog opens with. The entered pair is filled on OK alone,
// so it means nothing while accepted is false.
struct EditState {
  std::string word;
  std::string pinyin;
  bool accepted = false;
  std::string enteredWord;
  std::string enteredPinyin;
};

// Points at the EditState on the stack of editSelected and is null outside that call. editProc
// checks it because a WM_QUIT can end runModal with the dialog still there; OK then only destroys
// the window.
EditState* s_ed = nullptr;

int u(int n) {
  return scaleForDpi(n, namesDpi());
}

// Takes unscaled units and applies u() itself, so callers must not scale first. No key subclass is
// added here, since runModal serves Tab, Enter and Esc.
HWND addControl(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
                int x, int y, int w, int h, DWORD exStyle = 0) {
  HWND control = CreateWindowExW(
      exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, u(x), u(y), u(w), u(h), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(namesFont()), TRUE);
  return control;
}

// Runs inside CreateWindowExW, which is why editSelected sets s_ed before it calls createDialog.
// The fields and the Cancel button share a right edge: 62 + 318 and 300 + 80 are both 380.
void onCreate(HWND hwnd) {
  const std::wstring word = s_ed ? wideOf(s_ed->word) : std::wstring();
  const std::wstring pinyin = s_ed ? wideOf(s_ed->pinyin) : std::wstring();
  addControl(hwnd, L"STATIC", L"名称", 0, kWordLabelId, 16, 18, 40, 20);
  addControl(hwnd, L"EDIT", word, WS_TABSTOP | ES_AUTOHSCROLL, kWordId, 62, 16, 318, 24,
             WS_EX_CLIENTEDGE);
  addControl(hwnd, L"STATIC", L"拼音", 0, kPinyinLabelId, 16, 52, 40, 20);
  addControl(hwnd, L"EDIT", pinyin, WS_TABSTOP | ES_AUTOHSCROLL, kPinyinId, 62, 50, 318, 24,
             WS_EX_CLIENTEDGE);
  addControl(hwnd, L"STATIC", L"拼音用空格分隔；改名字会自动重算拼音，也可手动改。", 0, kHintId, 16,
             80, 370, 20);
  addControl(hwnd, L"BUTTON", L"确定", WS_TABSTOP | BS_DEFPUSHBUTTON, kOkId, 208, 106, 80, 28);
  addControl(hwnd, L"BUTTON", L"取消", WS_TABSTOP, kCancelId, 300, 106, 80, 28);
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      onCreate(hwnd);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kOkId) {
        if (s_ed) {
          // The texts must be read before DestroyWindow, which takes the edit controls with it.
          s_ed->enteredWord = windowTextUtf8(GetDlgItem(hwnd, kWordId));
          s_ed->enteredPinyin = windowTextUtf8(GetDlgItem(hwnd, kPinyinId));
          s_ed->accepted = true;
        }
        DestroyWindow(hwnd);
      } else if (LOWORD(wParam) == kCancelId) {
        DestroyWindow(hwnd);
      }
      return 0;
    // Closing leaves accepted false, so it counts as Cancel.
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

bool registerClass() {
  return registerWindowClass(GetModuleHandleW(nullptr), editProc, kClass, true);
}

HWND createDialog(HWND owner) {
  RECT o{};
  GetWindowRect(owner, &o);
  const int w = u(kDialogW);
  const int h = u(kDialogH);
  // Centres the dialog on its owner: with an owner from 100 to 1000 and w = 400, x is 100 + (900 -
  // 400) / 2 = 350.
  const int x = o.left + (o.right - o.left - w) / 2;
  const int y = o.top + (o.bottom - o.top - h) / 2;
  return CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, wideOf(kNameEditTitle).c_str(),
                         WS_POPUPWINDOW | WS_DLGFRAME, x, y, w, h, owner, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Runs the dialog until it is gone; Enter accepts and Esc cancels from any of its fields.
void runModal(HWND owner, HWND dialog) {
  EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, kWordId));
  // Selects the whole word, so that typing replaces it.
  SendMessageW(GetDlgItem(dialog, kWordId), EM_SETSEL, 0, -1);
  MSG msg;
  while (IsWindow(dialog)) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      // Leaves the quit for the main loop, which is the one to end the program.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // The loop takes every message of the thread, so keys meant for other windows have to pass by
    // untouched. This comes before IsDialogMessageW, which would turn Esc into IDCANCEL, an id
    // that editProc does not act on.
    if (msg.message == WM_KEYDOWN && (msg.hwnd == dialog || IsChild(dialog, msg.hwnd))) {
      if (msg.wParam == VK_ESCAPE) {
        DestroyWindow(dialog);
        break;
      }
      if (msg.wParam == VK_RETURN) {
        // Enter on the Cancel button cancels; anywhere else in the dialog it accepts.
        const bool onCancel = msg.hwnd == GetDlgItem(dialog, kCancelId);
        SendMessageW(dialog, WM_COMMAND, onCancel ? kCancelId : kOkId, 0);
        continue;
      }
    }
    if (IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EnableWindow(owner, TRUE);
  // A disabled window cannot take the activation, so this follows EnableWindow.
  SetActiveWindow(owner);
}

}  // namespace

void editSelected() {
  const std::vector<std::string> words = selectedWords();
  if (words.empty()) {
    namesSetStatus(kNamesNothingToEdit);
    return;
  }
  if (words.size() > 1) {
    namesSetStatus(kNamesEditOneOnly);
    return;
  }
  const std::vector<Entry> names = sortedNames();
  const Entry* entry = nullptr;
  // selectedWords() gives words only, so the pinyin is looked up under the same filter.
  for (const Entry& e : names) {
    if (e.word == words.front()) {
      entry = &e;
      break;
    }
  }
  HWND owner = namesWindow();
  if (!entry || !owner || !registerClass()) return;
  EditState state;
  state.word = entry->word;
  state.pinyin = entry->pinyin;
  // Has to be set before createDialog, because WM_CREATE reads the initial texts through it.
  s_ed = &state;
  HWND dialog = createDialog(owner);
  if (!dialog) {
    s_ed = nullptr;
    return;
  }
  runModal(owner, dialog);
  s_ed = nullptr;
  if (!state.accepted) return;
  const NameEditOutcome outcome = applyNameEdit(
      appRoot().engine, {state.word, state.pinyin, state.enteredWord, state.enteredPinyin},
      namesPersonChecked());
  // An edit that changed nothing skips the save and the refill, but its status is still shown.
  if (outcome.changed) {
    scheduleSave();
    refreshList(&outcome.selectWord);
  }
  namesSetStatus(outcome.status);
}

}  // namespace kavri
