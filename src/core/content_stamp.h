// A number naming the content of a container, new with every change to it and never shared
// by two different contents (even in different objects): a cache keyed by it cannot take one
// content for another.
#pragma once

#include <atomic>
#include <cstdint>

namespace kavri {

class ContentStamp {
 public:
  ContentStamp() : value_(next()) {}
  // A copy is a container of its own (views into it differ); a moved-from one is emptied.
  ContentStamp(const ContentStamp&) : value_(next()) {}
  ContentStamp& operator=(const ContentStamp&) {
    touch();
    return *this;
  }
  ContentStamp(ContentStamp&& other) noexcept : value_(other.value_) { other.touch(); }
  ContentStamp& operator=(ContentStamp&& other) noexcept {
    value_ = other.value_;
    other.touch();
    return *this;
  }

  // Called by every change of the content.
  void touch() { value_ = next(); }
  uint64_t value() const { return value_; }

 private:
  static uint64_t next() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
  }
  uint64_t value_;
};

}  // namespace kavri
