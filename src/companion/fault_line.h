// The one line a fault is reported in, formed before any fault into fixed storage, so that the
// handler has only to write it: nothing it does may allocate, lock or format.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "companion/messages.h"

namespace companion {

class FaultLine {
 public:
  FaultLine() = default;
  // "PROGRAM: internal error: WHAT" and the line end, cut to the storage if need be.
  void form(std::string_view program, std::string_view what) noexcept {
    size_ = 0;
    for (const std::string_view part :
         {program, std::string_view(": internal error: "), what, kLineEnd}) {
      for (const char c : part) {
        if (size_ < text_.size()) text_[size_++] = c;
      }
    }
  }
  std::string_view text() const noexcept { return {text_.data(), size_}; }

 private:
  std::array<char, 192> text_{};
  std::size_t size_ = 0;
};

}  // namespace companion
