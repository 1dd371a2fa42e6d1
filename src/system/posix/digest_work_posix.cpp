// Whole files' digests on worker threads, one hasher each: MD5 and SHA-1 run at about a byte a
// cycle, far slower than a cached read, so a collection is hashed on several cores at once
// while the caller reads and checks the next images.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/digests.h"

namespace platform {
namespace {

class ThreadedWork final : public DigestWork {
 public:
  explicit ThreadedWork(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { serve(); });
  }
  ~ThreadedWork() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  ThreadedWork(const ThreadedWork&) = delete;
  ThreadedWork& operator=(const ThreadedWork&) = delete;

  // Small files are handed over in batches: a wake-up for each would cost more than its hash.
  void put(std::vector<char> bytes) override {
    staged_bytes_ += bytes.size();
    staged_.push_back({next_put_++, std::move(bytes)});
    if (staged_bytes_ >= kBatchBytes) hand_over();
  }

  std::optional<Digests> take(Wait wait) override {
    if (next_take_ >= handed_) hand_over();  // else it would never be done
    std::unique_lock lock(mutex_);
    if (wait == Wait::Yes) done_.wait(lock, [this] { return done_map_.contains(next_take_); });
    const auto found = done_map_.find(next_take_);
    if (found == done_map_.end()) return std::nullopt;
    Digests digests = std::move(found->second);
    done_map_.erase(found);
    ++next_take_;
    return digests;
  }

  std::size_t width() const override { return 64 * workers_.size(); }

 private:
  static constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

  struct Job {
    std::size_t number = 0;
    std::vector<char> bytes;
  };
  using Batch = std::vector<Job>;

  void hand_over() {
    if (staged_.empty()) return;
    handed_ = next_put_;
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(staged_));
    }
    staged_ = {};
    staged_bytes_ = 0;
    wake_.notify_one();
  }

  void serve() {
    const std::unique_ptr<Hasher> hasher = make_hasher();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      Batch batch = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      std::vector<std::pair<std::size_t, Digests>> digests;
      for (Job& job : batch) {
        hasher->start();
        hasher->feed(job.bytes);
        digests.emplace_back(job.number, hasher->finish());
        std::vector<char>().swap(job.bytes);  // freed outside the lock
      }
      lock.lock();
      for (auto& [number, value] : digests) done_map_.emplace(number, std::move(value));
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Batch> jobs_;
  std::map<std::size_t, Digests> done_map_;
  std::size_t next_put_ = 0;
  std::size_t next_take_ = 0;
  bool stopping_ = false;
  // The caller's side, without the lock: files put but not yet handed over.
  Batch staged_;
  std::size_t staged_bytes_ = 0;
  std::size_t handed_ = 0;            // files numbered below it are handed over
  std::vector<std::thread> workers_;  // last: they start once the rest is built
};

}  // namespace

std::unique_ptr<DigestWork> make_digest_work() {
  // The reading thread is busy too; eight workers are past what a disk feeds.
  const unsigned cores = std::thread::hardware_concurrency();
  return std::make_unique<ThreadedWork>(std::clamp(cores > 1 ? cores - 1 : 1U, 1U, 8U));
}

}  // namespace platform
