// Stamps of the user's list (learned words and names): kept conversion state checks them
// instead of comparing rows. One stamp is for the whole list, one for the rows under each
// initial letter of their folded keys, so that a word list kept for an input beginning with
// one letter outlives a word learned under another.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace kavri {

// The initial letters that a change of the user list touched: bit i for the letter 'a' + i,
// kOtherInitial for keys that begin with anything else (or are empty).
using UserLetters = uint32_t;
inline constexpr UserLetters kOtherInitial = 1u << 26;
inline constexpr UserLetters kEveryInitial = (1u << 27) - 1;

constexpr UserLetters initialOfKey(std::string_view key) {
  if (key.empty() || key[0] < 'a' || key[0] > 'z') return kOtherInitial;
  return 1u << (key[0] - 'a');
}

// Every value is drawn from one counter of the process, so that no two contents of any
// list, in any dictionary, ever share one: equal values mean equal content. A copy is a
// list of its own and a moved-from one is emptied, so both take new values.
class UserStamps {
 public:
  UserStamps() { renew(kEveryInitial); }
  UserStamps(const UserStamps&) { renew(kEveryInitial); }
  UserStamps& operator=(const UserStamps&) {
    renew(kEveryInitial);
    return *this;
  }
  UserStamps(UserStamps&& other) noexcept : whole_(other.whole_), letters_(other.letters_) {
    other.renew(kEveryInitial);
  }
  UserStamps& operator=(UserStamps&& other) noexcept {
    whole_ = other.whole_;
    letters_ = other.letters_;
    other.renew(kEveryInitial);
    return *this;
  }

  // A write of the list: the whole stamp always moves (rows may have moved in memory), the
  // stamps of the letters given move with it.
  void renew(UserLetters letters) {
    whole_ = next();
    for (size_t i = 0; i < letters_.size(); ++i)
      if (letters & (1u << i)) letters_[i] = next();
  }
  uint64_t whole() const { return whole_; }
  // Of a letter a-z; of anything else the whole stamp, which moves with every change.
  uint64_t letter(char c) const {
    return c >= 'a' && c <= 'z' ? letters_[static_cast<size_t>(c - 'a')] : whole_;
  }

 private:
  static uint64_t next() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
  }
  uint64_t whole_ = 0;
  std::array<uint64_t, 26> letters_{};
};

}  // namespace kavri
