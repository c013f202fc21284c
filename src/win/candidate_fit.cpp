#include "win/candidate_fit.h"

#include "win/candidate.h"
#include "win/dpi.h"
#include "win/window_common.h"

namespace kavri {

namespace {

// Owns a memory device context compatible with the screen.
class MemoryDc {
 public:
  MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {}
  ~MemoryDc() {
    if (!dc_) return;
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class GdiFit : public CandFit, private TextMeasurer {
 public:
  const TextMeasurer& measurer() const override {
    follow();
    return *this;
  }
  CandMetrics metrics() const override {
    follow();
    return metrics_;
  }
  int availableWidth() const override { return candidateWorkAreaWidth(); }

 private:
  int textWidth(const WideText& text, CandFont font) const override {
    if (!select(font)) return 0;
    SIZE size{};
    if (!GetTextExtentPoint32W(dc_.get(), text.c_str(), static_cast<int>(text.size()), &size))
      return 0;
    return size.cx;
  }
  int lineHeight(CandFont font) const override {
    if (!select(font)) return 0;
    TEXTMETRICW tm{};
    return GetTextMetricsW(dc_.get(), &tm) ? tm.tmHeight : 0;
  }
  bool select(CandFont font) const {
    const HFONT f = font == CandFont::candidate ? font_.get() : fontPy_.get();
    return dc_.get() && f && SelectObject(dc_.get(), f);
  }
  // The fonts follow the candidate window to another DPI and font size.
  void follow() const {
    const int dpi = static_cast<int>(dpiForWindow(candHwnd()));
    const CandFontSize size = candFontSize();
    if (font_.get() && dpi == metrics_.dpi && fontPercent(size) == metrics_.fontPct) return;
    metrics_ = CandMetrics::forDpi(dpi, size);
    font_.create(metrics_.fontPx());
    fontPy_.create(metrics_.fontPyPx());
  }

  MemoryDc dc_;
  mutable CandMetrics metrics_;
  mutable WindowFont font_;
  mutable WindowFont fontPy_;
};

}  // namespace

const CandFit& candidateFit() {
  static const GdiFit* fit = new GdiFit();  // never destroyed: the hook may run until exit
  return *fit;
}

int candidateWorkAreaWidth() {
  HWND target = GetForegroundWindow();
  HMONITOR monitor = target ? MonitorFromWindow(target, MONITOR_DEFAULTTONEAREST)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!monitor || !GetMonitorInfoW(monitor, &mi)) return 0;
  return static_cast<int>(mi.rcWork.right - mi.rcWork.left);
}

}  // namespace kavri
