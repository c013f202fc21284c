// What one reply costs: the window's pages are measured once per key that shows it, as a
// long candidate list makes every measurement count on the hook's thread.
#include "hook_fake.h"

namespace kavri::test {
namespace {

class CountingMeasurer : public TextMeasurer {
 public:
  int textWidth(const WideText& text, CandFont) const override {
    ++calls;
    return static_cast<int>(text.size()) * 10;
  }
  mutable int calls = 0;
};

class CountingFit : public CandFit {
 public:
  const TextMeasurer& measurer() const override { return tm; }
  CandMetrics metrics() const override { return CandMetrics::forDpi(96); }
  int availableWidth() const override { return 600; }
  CountingMeasurer tm;
};

class SessionReplyTest : public TypingTest {
 protected:
  void SetUp() override {
    TypingTest::SetUp();
    kb.session.setFit(&fit);
  }
  CountingFit fit;
};

TEST_F(SessionReplyTest, AShownKeyMeasuresThePageOnce) {
  for (const char* key : {"n", "i", "h", "{Back}"}) {
    fit.tm.calls = 0;
    kb.type(key);
    ASSERT_TRUE(kb.fe.visible) << key;
    const int perKey = fit.tm.calls;
    fit.tm.calls = 0;
    (void)snapshotOf(kb.session.view(), kb.fe.page());
    EXPECT_EQ(perKey, fit.tm.calls) << key;
  }
}

}  // namespace
}  // namespace kavri::test
