// Where kavri stands aside, decided over a faked foreground window.
#include "front/stand_aside.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// The foreground window as plain fields that a test overwrites before asking for a decision.
// Untouched, they describe an ordinary edit in a program at our own integrity level, so each case
// changes only what it is about.
class FakeFacts : public ForegroundFacts {
 public:
  std::wstring cls = L"Notepad";
  std::wstring program = L"notepad.exe";
  std::wstring controlCls = L"Edit";
  uint32_t controlStyle = 0;
  bool haveControl = true;
  bool uiaPassword = false;
  std::optional<uint32_t> integrity = kIntegrityMedium;
  int programAsked = 0;

  std::wstring windowClass() override { return cls; }
  std::wstring processName() override {
    ++programAsked;
    return program;
  }
  // The class and style are filled in even when the answer is false, so only the return value
  // tells whether there is a focused control.
  bool focusedControl(std::wstring& c, uint32_t& style) override {
    c = controlCls;
    style = controlStyle;
    return haveControl;
  }
  bool accessiblePassword() override { return uiaPassword; }
  std::optional<uint32_t> foregroundIntegrity() override { return integrity; }
  uint32_t ownIntegrity() override { return kIntegrityMedium; }
};

TEST(StandAside, KeysPassInPasswordFieldsAndRemoteClients) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing and work only on
    // the facts handed to them.
    void (*set)(FakeFacts&);
    StandAside want;
  };
  const Case cases[] = {
      {"an ordinary edit", [](FakeFacts&) {}, StandAside::none},
      {"an ES_PASSWORD edit", [](FakeFacts& f) { f.controlStyle = 0x20 | 0x80; },
       StandAside::password},
      {"a rich edit with ES_PASSWORD",
       [](FakeFacts& f) {
         f.controlCls = L"RichEdit20W";
         f.controlStyle = 0x20;
       },
       StandAside::password},
      {"a forms edit with ES_PASSWORD",
       [](FakeFacts& f) {
         // The class name has EDIT in the middle and in capitals, so comparing the whole name with
         // "Edit" would miss this field.
         f.controlCls = L"WindowsForms10.EDIT.app.0.141b42a_r9_ad1";
         f.controlStyle = 0x20;
       },
       StandAside::password},
      {"the same bit on a button means something else",
       [](FakeFacts& f) {
         // The low style bits belong to each window class: 0x20 is ES_PASSWORD on an edit but
         // BS_LEFTTEXT on a button, so the class has to be looked at along with the bit.
         f.controlCls = L"Button";
         f.controlStyle = 0x20;
       },
       StandAside::none},
      {"a browser's password field through accessibility",
       [](FakeFacts& f) {
         f.haveControl = false;
         f.uiaPassword = true;
       },
       StandAside::password},
      {"Remote Desktop Connection", [](FakeFacts& f) { f.cls = L"TscShellContainerClass"; },
       StandAside::remote},
      {"VMware Workstation", [](FakeFacts& f) { f.cls = L"VMUIFrame"; }, StandAside::remote},
      {"a VMware guest window", [](FakeFacts& f) { f.cls = L"VMwareUnityHostWndClass"; },
       StandAside::remote},
      {"VirtualBox, known by its program",
       [](FakeFacts& f) {
         // This window class comes from the Qt toolkit and is shared by unrelated programs, so the
         // program name must decide. The last case keeps the class, changes the program and
         // expects none.
         f.cls = L"Qt5QWindowIcon";
         f.program = L"VirtualBoxVM.exe";
       },
       StandAside::remote},
      {"Hyper-V", [](FakeFacts& f) { f.program = L"VMCONNECT.EXE"; }, StandAside::remote},
      {"a Qt program that is no virtual machine",
       [](FakeFacts& f) {
         f.cls = L"Qt5QWindowIcon";
         f.program = L"telegram.exe";
       },
       StandAside::none},
  };
  for (const Case& c : cases) {
    // Fresh facts for each case, so that no change leaks into the next one.
    FakeFacts facts;
    c.set(facts);
    EXPECT_EQ(keysStandAside(facts), c.want) << c.what;
  }
}

TEST(StandAside, AWindowAboveOursCannotBeTypedInto) {
  FakeFacts facts;
  EXPECT_FALSE(cannotTypeThere(facts)) << "the same level";
  // Our own level is fixed at medium in the fake, so this one lies below it; a lower level must
  // not count as out of reach merely for being different.
  facts.integrity = 0x1000;  // low, a sandboxed program
  EXPECT_FALSE(cannotTypeThere(facts));
  facts.integrity = kIntegrityHigh;
  EXPECT_TRUE(cannotTypeThere(facts)) << "run as administrator";
  facts.integrity = std::nullopt;
  EXPECT_TRUE(cannotTypeThere(facts)) << "its token refused to us: above us as well";
}

}  // namespace
}  // namespace kavri
