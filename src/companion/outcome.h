// What a step of a companion program came to: done, or not, with the reason in the words its
// report gives. Every step that can fail (an option, the batch, the catalogue, a re-check, an
// act) answers with this one type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace companion {

class [[nodiscard]] Outcome {
 public:
  Outcome() = default;  // done
  static Outcome failed(std::string reason) {
    Outcome outcome;
    outcome.reason_ = std::move(reason);
    return outcome;
  }

  bool done() const noexcept { return !reason_; }
  explicit operator bool() const noexcept { return done(); }
  // Why not: only for an outcome that is not done.
  const std::string& reason() const { return *reason_; }
  // More words after the reason, such as where a file is left.
  void add(std::string_view words) { reason_->append(words); }

 private:
  std::optional<std::string> reason_;
};

}  // namespace companion
