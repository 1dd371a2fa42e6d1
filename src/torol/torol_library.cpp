#include "torol/torol_library.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "collection/collection.h"
#include "core/byte_file.h"
#include "core/image_verdict.h"
#include "torol/torol_shown.h"

namespace torol {
namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;

// Each image's raw CRC, size and identity into the index; images without a raw CRC, and those
// that cannot be read, are no copy of anything.
class Indexer final : public collection::Visitor {
 public:
  using Add = std::function<void(std::int32_t, std::string, std::uint64_t, platform::FileIdentity)>;
  explicit Indexer(Add add) : add_(std::move(add)), image_(kBlock) {}

  void image(collection::Image& image) override {
    if (!image.file) return;
    platform::FileIdentity id;
    if (!image.file->identity(id)) return;
    const core::ImageVerdict verdict = core::judge_file(image_, std::move(image.file), image.size);
    image_.release();  // closed with its holder: read-only, nothing to flush
    // Unknown: a raw CRC, which the catalogue is not asked for.
    if (verdict.status != core::ImageStatus::Unknown) return;
    add_(verdict.raw_crc, image.path, image.size, id);
  }
  void missing(const std::string& /*path*/, const std::string& reason) override {
    missing_ = reason;
  }
  const std::string& missing_reason() const { return missing_; }

 private:
  Add add_;
  core::ByteFile image_;
  std::string missing_;
};

// Reads until `into` is full or the file ends: the two files of a comparison may hand their
// bytes over in reads of different sizes.
bool fill(platform::File& file, std::span<char> into, std::size_t& got) {
  got = 0;
  while (got < into.size()) {
    std::size_t part = 0;
    if (file.read(into.subspan(got), part) != 0) return false;
    if (part == 0) break;
    got += part;
  }
  return true;
}

}  // namespace

bool same_bytes(platform::File& a, platform::File& b) {
  if (a.seek(0) != 0 || b.seek(0) != 0) return false;
  std::vector<char> left(kBlock);
  std::vector<char> right(kBlock);
  for (;;) {
    std::size_t got_left = 0;
    std::size_t got_right = 0;
    if (!fill(a, left, got_left) || !fill(b, right, got_right)) return false;
    if (got_left != got_right) return false;
    if (std::memcmp(left.data(), right.data(), got_left) != 0) return false;
    if (got_left < kBlock) return true;
  }
}

Outcome Library::index() {
  const platform::PathLook look = walk_.look(path_);
  if (look.kind != platform::PathKind::Folder) {
    return Outcome::failed(shown(path_) + ": not an existing directory");
  }
  Indexer indexer([this](std::int32_t raw_crc, std::string path, std::uint64_t size,
                         platform::FileIdentity id) {
    by_raw_crc_[raw_crc].push_back({std::move(path), size, id});
    ++images_;
  });
  collection::walk(walk_, {path_}, collection::Recursion::On, indexer);
  if (!indexer.missing_reason().empty()) {
    return Outcome::failed(shown(path_) + ": " + indexer.missing_reason());
  }
  return {};
}

bool Library::is_gone(const platform::FileIdentity& id) const {
  return std::find(gone_.begin(), gone_.end(), id) != gone_.end();
}

Outcome Library::copy_of(platform::File& file, const platform::FileIdentity& id,
                         std::int32_t raw_crc, std::uint64_t size, std::string& copy) {
  std::string differs;
  std::string itself;
  std::string went;
  if (const auto found = by_raw_crc_.find(raw_crc); found != by_raw_crc_.end()) {
    for (const Entry& entry : found->second) {
      if (entry.id == id) {
        itself = entry.path;
        continue;
      }
      if (is_gone(entry.id)) {
        if (went.empty()) went = entry.path;
        continue;
      }
      if (entry.size != size) {
        if (differs.empty()) differs = entry.path;
        continue;
      }
      // Opened again, as it is now: it may have changed or gone since the walk.
      const platform::OpenedImage opened = walk_.open_image(entry.path, platform::Follow::No);
      platform::FileIdentity now;
      if (!opened.file || !opened.file->identity(now) || is_gone(now)) continue;
      if (now == id) {
        itself = entry.path;
        continue;
      }
      if (same_bytes(file, *opened.file)) {
        copy = entry.path;
        return {};
      }
      if (differs.empty()) differs = entry.path;
    }
  }
  std::string reason = "no copy in " + shown(path_);
  if (!differs.empty()) {
    reason += " (" + shown(differs) + " has the same raw CRC, but other bytes)";
  } else if (!went.empty()) {
    reason += " (" + shown(went) + ", of the same raw CRC, went earlier in this run)";
  } else if (!itself.empty()) {
    reason += " (" + shown(itself) + " is this file itself)";
  }
  return Outcome::failed(reason);
}

}  // namespace torol
