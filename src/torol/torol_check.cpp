#include "torol/torol_check.h"

#include <limits>
#include <utility>

#include "core/catalogue.h"
#include "core/catalogue_search.h"
#include "core/image_verdict.h"
#include "core/numtext.h"

namespace torol {
namespace {

// As large as the scan's reads.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

std::string stop_text(platform::IoResult error) { return "stop " + core::numtext::decimal(error); }

// Why the image is not identified now, in core's words for what it is.
std::string not_identified(const core::ImageVerdict& verdict) {
  return verdict.status == core::ImageStatus::Unreadable
             ? "not identified now: cannot be read: " + verdict.reason
             : "not identified now: " + verdict.reason;
}

// The size the system gives the open candidate; one it cannot tell leaves the reads to say
// where the image ends.
std::uint64_t size_of(const platform::File& file) {
  platform::FileState state;
  std::int64_t now_ns = 0;
  return file.state(state, now_ns) ? state.size : std::numeric_limits<std::uint64_t>::max();
}

std::string catalogue_unreadable(platform::IoResult error) {
  return "not identified now: quernixa.txt cannot be read (" + stop_text(error) + ")";
}

}  // namespace

Recheck::Recheck(platform::System& system, CatalogueSource source)
    : system_(system), image_(kReadBlock), catalogue_(kReadBlock), source_(std::move(source)) {}

Outcome Recheck::check(const std::string& path, const std::string& name, Identified& out) {
  // The scan's candidate open: regular files only, a write bit needed also as root, opened
  // for reading and writing, refused while another program holds a write lock.
  std::unique_ptr<platform::File> candidate;
  if (system_.open(path, platform::OpenFor::Candidate, candidate) != 0) {
    return Outcome::failed(
        "cannot be opened for reading and writing, or another program holds a write lock on it");
  }
  return check_file(std::move(candidate), name, out);
}

Outcome Recheck::check_file(std::unique_ptr<platform::File> candidate, const std::string& name,
                            Identified& out) {
  const std::uint64_t size = size_of(*candidate);
  const core::ImageVerdict image = core::judge_file(image_, std::move(candidate), size);
  if (image.status != core::ImageStatus::Unknown) {
    image_.release();
    return Outcome::failed(not_identified(image));
  }
  const std::string raw_crc = core::numtext::decimal(image.raw_crc);
  core::NamedSearch found;
  if (Outcome looked = look_up(raw_crc, name, found); !looked) {
    image_.release();
    return looked;
  }
  if (found.search.outcome != core::SearchOutcome::Found) {
    image_.release();
    return Outcome::failed("not identified now: raw CRC " + raw_crc + " is not in quernixa.txt");
  }
  out.file = image_.detach();
  out.raw_crc = image.raw_crc;
  out.file_name = std::move(found.search.record.file_name);
  out.named = found.named;
  if (!out.file->identity(out.id)) {
    return Outcome::failed("cannot tell which file was checked");
  }
  return {};
}

Outcome Recheck::look_up(const std::string& raw_crc, const std::string& name,
                         core::NamedSearch& found) {
  if (source_.in_memory) {
    found = core::look_up_naming(*source_.in_memory, raw_crc, name);
    return {};
  }
  std::unique_ptr<platform::File> catalogue;
  if (const platform::IoResult error =
          system_.open(std::string(core::kCatalogueName), platform::OpenFor::Catalogue, catalogue);
      error != 0) {
    return Outcome::failed(catalogue_unreadable(error));
  }
  // Replaced by a pipe or a device since the run began: one reading of it could take the whole
  // run, or never end.
  if (!catalogue->rereadable()) {
    (void)catalogue->close();
    return Outcome::failed("not identified now: quernixa.txt is no longer a regular file");
  }
  found = core::look_up_naming(catalogue_, *catalogue, raw_crc, name, kept_, &road_);
  platform::IoResult error = found.search.error;
  if (const platform::IoResult closed = catalogue->close(); error == 0) error = closed;
  if (error != 0) return Outcome::failed(catalogue_unreadable(error));
  return {};
}

}  // namespace torol
