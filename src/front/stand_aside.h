// Where kavri stands aside: a password field (keys pass, nothing is composed or learned),
// a remote-desktop or virtual-machine client in front (the remote system's own input
// method composes), and a window of higher integrity than ours, which the hook does not
// see and SendInput cannot type into (the tray says so). The system's answers come through
// ForegroundFacts, which the tests fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

enum class StandAside { none, password, remote, elevated };

// Mandatory integrity levels as the system numbers them.
inline constexpr uint32_t kIntegrityMedium = 0x2000;
inline constexpr uint32_t kIntegrityHigh = 0x3000;

// Answers about the foreground window, asked only as far as a decision needs them.
class ForegroundFacts {
 public:
  virtual ~ForegroundFacts() = default;
  virtual std::wstring windowClass() = 0;
  // File name of the foreground window's program ("mstsc.exe"); empty when unknown.
  virtual std::wstring processName() = 0;
  // The focused control's class and style, when it is a Win32 window of that thread.
  virtual bool focusedControl(std::wstring& cls, uint32_t& style) = 0;
  // The accessibility interface reported the focused element as a password field.
  virtual bool accessiblePassword() = 0;
  // Integrity level of the foreground window's process; nullopt when it cannot be read
  // (which a process above ours causes).
  virtual std::optional<uint32_t> foregroundIntegrity() = 0;
  virtual uint32_t ownIntegrity() = 0;
};

// The classes and program names of remote-desktop and virtual-machine clients.
bool isRemoteClient(std::wstring_view windowClass, std::wstring_view processName);
// An edit control (Win32, rich edit or a framework's edit class) with ES_PASSWORD.
bool isPasswordEdit(std::wstring_view cls, uint32_t style);
bool isAboveUs(std::optional<uint32_t> theirs, uint32_t ours);

// For every key-down: whether its key passes untouched.
StandAside keysStandAside(ForegroundFacts& facts);
// On a change of the foreground window: whether kavri cannot type there at all.
bool cannotTypeThere(ForegroundFacts& facts);

// The tray tooltip while kavri cannot type into the window in front.
std::wstring elevatedTip();

}  // namespace kavri
