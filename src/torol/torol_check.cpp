#include "torol/torol_check.h"

#include <utility>

#include "core/cas_image.h"
#include "core/catalogue.h"
#include "core/catalogue_search.h"
#include "core/numtext.h"
#include "platform/ioerror.h"

namespace torol {
namespace {

// As large as the scan's reads.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

std::string stop_text(platform::IoResult error) { return "stop " + core::numtext::decimal(error); }

std::string unreadable(platform::IoResult error) {
  return error == platform::ioerror::kReadPastEnd
             ? "not identified now: shorter than its header declares"
             : "not identified now: cannot be read (" + stop_text(error) + ")";
}

std::string catalogue_unreadable(platform::IoResult error) {
  return "not identified now: quernixa.txt cannot be read (" + stop_text(error) + ")";
}

}  // namespace

Recheck::Recheck(platform::System& system, CatalogueSource source)
    : system_(system), image_(kReadBlock), catalogue_(kReadBlock), source_(std::move(source)) {}

Outcome Recheck::check(const std::string& name, Identified& out) {
  // The scan's candidate open: regular files only, a write bit needed also as root, opened
  // for reading and writing, refused while another program holds a write lock.
  std::unique_ptr<platform::File> candidate;
  if (system_.open(name, platform::OpenFor::Candidate, candidate) != 0) {
    return Outcome::failed(
        "cannot be opened for reading and writing, or another program holds a write lock on it");
  }
  if (const platform::IoResult error = image_.attach(std::move(candidate)); error != 0) {
    image_.release();
    return Outcome::failed(unreadable(error));
  }
  const core::ImageCheck image = core::check_image(image_);
  switch (image.outcome) {
    case core::ImageOutcome::RawCrc:
      break;
    case core::ImageOutcome::ShortFile:
    case core::ImageOutcome::ReadFailed:
      image_.release();
      return Outcome::failed(unreadable(image.error));
    case core::ImageOutcome::NotCas:
    case core::ImageOutcome::BadHeader:
    case core::ImageOutcome::NoRawCrc:
      image_.release();
      return Outcome::failed(
          "not identified now: no raw CRC (not a CAS image, an empty header or no data)");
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
