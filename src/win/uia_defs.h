// The few UI Automation client interfaces the caret locator calls, declared from the
// public documentation because MinGW-w64 ships only their constants. Every slot before
// the last method used is declared (unused ones as placeholders) so the vtables line up.
#pragma once

#include <oaidl.h>
#include <unknwn.h>
#include <windows.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace kavri::uia {

// {ff48dba4-60ef-4201-aa87-54103eef594e}
inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// {30cbe57d-d9d0-452a-ab13-7ac5ac4825ee}
inline constexpr IID kIidIUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// {32eba289-3583-42c9-9c59-3b6d9a1e9b6a}
inline constexpr IID kIidTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
// {a94cd8b1-0844-4cd6-9d2d-640537ab39e9}
inline constexpr IID kIidValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};

// Pattern ids for GetCurrentPattern. Each goes with the IID of the same pattern in the
// QueryInterface that follows; mixing the two would ask an object for an interface it does not
// have.
inline constexpr long kTextPatternId = 10014;
inline constexpr long kValuePatternId = 10002;
inline constexpr int kEndpointEnd = 1;    // TextPatternRangeEndpoint_End
inline constexpr int kUnitCharacter = 0;  // TextUnit_Character

// Fills one vtable entry whose method is not used. Only its position counts: the real method may
// take parameters that this declaration leaves out, so a placeholder must not be called. To use
// one, replace it in place with the full signature.
#define KAVRI_UIA_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

struct IUIAutomationElement : IUnknown {
  KAVRI_UIA_SLOT(setFocus_);
  KAVRI_UIA_SLOT(getRuntimeId_);
  KAVRI_UIA_SLOT(findFirst_);
  KAVRI_UIA_SLOT(findAll_);
  KAVRI_UIA_SLOT(findFirstBuildCache_);
  KAVRI_UIA_SLOT(findAllBuildCache_);
  KAVRI_UIA_SLOT(buildUpdatedCache_);
  KAVRI_UIA_SLOT(getCurrentPropertyValue_);
  KAVRI_UIA_SLOT(getCurrentPropertyValueEx_);
  KAVRI_UIA_SLOT(getCachedPropertyValue_);
  KAVRI_UIA_SLOT(getCachedPropertyValueEx_);
  KAVRI_UIA_SLOT(getCurrentPatternAs_);
  KAVRI_UIA_SLOT(getCachedPatternAs_);
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(long patternId, IUnknown** pattern) = 0;
  KAVRI_UIA_SLOT(getCachedPattern_);
  KAVRI_UIA_SLOT(getCachedParent_);
  KAVRI_UIA_SLOT(getCachedChildren_);
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* pid) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(long* type) = 0;
  KAVRI_UIA_SLOT(currentLocalizedControlType_);
  KAVRI_UIA_SLOT(currentName_);
  KAVRI_UIA_SLOT(currentAcceleratorKey_);
  KAVRI_UIA_SLOT(currentAccessKey_);
  KAVRI_UIA_SLOT(currentHasKeyboardFocus_);
  KAVRI_UIA_SLOT(currentIsKeyboardFocusable_);
  KAVRI_UIA_SLOT(currentIsEnabled_);
  KAVRI_UIA_SLOT(currentAutomationId_);
  KAVRI_UIA_SLOT(currentClassName_);
  KAVRI_UIA_SLOT(currentHelpText_);
  KAVRI_UIA_SLOT(currentCulture_);
  KAVRI_UIA_SLOT(currentIsControlElement_);
  KAVRI_UIA_SLOT(currentIsContentElement_);
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL* isPassword) = 0;
  KAVRI_UIA_SLOT(currentNativeWindowHandle_);
  KAVRI_UIA_SLOT(currentItemType_);
  KAVRI_UIA_SLOT(currentIsOffscreen_);
  KAVRI_UIA_SLOT(currentOrientation_);
  KAVRI_UIA_SLOT(currentFrameworkId_);
  KAVRI_UIA_SLOT(currentIsRequiredForForm_);
  KAVRI_UIA_SLOT(currentItemStatus_);
  virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* rect) = 0;
};

// Expanding and moving endpoints change the range itself, so a caller that still needs the old
// extent works on a Clone.
struct IUIAutomationTextRange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationTextRange** clone) = 0;
  KAVRI_UIA_SLOT(compare_);
  KAVRI_UIA_SLOT(compareEndpoints_);
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
  KAVRI_UIA_SLOT(findAttribute_);
  KAVRI_UIA_SLOT(findText_);
  KAVRI_UIA_SLOT(getAttributeValue_);
  // The caller owns the array and must destroy it, as rectOfRange does.
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rects) = 0;
  KAVRI_UIA_SLOT(getEnclosingElement_);
  // The caller frees the returned string; a maxLength of -1 would mean no limit.
  virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* text) = 0;
  KAVRI_UIA_SLOT(move_);
  // A negative count moves the endpoint backwards, and moved receives the number of units really
  // moved, which is smaller in size at the edge of the text.
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(int endpoint, int unit, int count,
                                                       int* moved) = 0;
};

// Both methods are in use, at slots 3 and 4. Indexes run from 0 to length - 1, and GetElement
// returns a reference the caller releases.
struct IUIAutomationTextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** range) = 0;
};

// GetSelection is slot 5 and get_DocumentRange slot 7; the placeholder between them keeps the
// second one in place.
struct IUIAutomationTextPattern : IUnknown {
  KAVRI_UIA_SLOT(rangeFromPoint_);
  KAVRI_UIA_SLOT(rangeFromChild_);
  virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** ranges) = 0;
  KAVRI_UIA_SLOT(getVisibleRanges_);
  virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(IUIAutomationTextRange** range) = 0;
};

// Reached through QueryInterface from the object GetCurrentPattern returns. The caller frees the
// string from get_CurrentValue.
struct IUIAutomationValuePattern : IUnknown {
  KAVRI_UIA_SLOT(setValue_);
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
};

// The entry point: the worker creates this object once and asks it for the focused element, slot
// 8, from which the pattern and range interfaces are reached.
struct IUIAutomation : IUnknown {
  KAVRI_UIA_SLOT(compareElements_);
  KAVRI_UIA_SLOT(compareRuntimeIds_);
  KAVRI_UIA_SLOT(getRootElement_);
  KAVRI_UIA_SLOT(elementFromHandle_);
  KAVRI_UIA_SLOT(elementFromPoint_);
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
};

#undef KAVRI_UIA_SLOT

}  // namespace kavri::uia

#pragma GCC diagnostic pop
