// Whole files' digests on Windows: at once, on the caller's thread (the Windows build's
// threading model has no std::thread).
#include <deque>

#include "platform/digests.h"

namespace platform {
namespace {

class SerialWork final : public DigestWork {
 public:
  void put(std::vector<char> bytes) override {
    hasher_->start();
    hasher_->feed(bytes);
    done_.push_back(hasher_->finish());
  }
  std::optional<Digests> take(Wait) override {
    if (done_.empty()) return std::nullopt;
    Digests digests = std::move(done_.front());
    done_.pop_front();
    return digests;
  }
  std::size_t width() const override { return 1; }

 private:
  std::unique_ptr<Hasher> hasher_ = make_hasher();
  std::deque<Digests> done_;
};

}  // namespace

std::unique_ptr<DigestWork> make_digest_work() { return std::make_unique<SerialWork>(); }

}  // namespace platform
