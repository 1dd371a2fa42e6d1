#include "torol/torol_check.h"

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

Recheck::Recheck(platform::System& system)
    : system_(system), image_(kReadBlock), catalogue_(kReadBlock) {}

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
  std::unique_ptr<platform::File> catalogue;
  if (Outcome opened = open_catalogue(catalogue); !opened) {
    image_.release();
    return opened;
  }
  core::CatalogueSearch found = core::find_raw_crc(catalogue_, *catalogue, raw_crc);
  platform::IoResult error = found.error;
  if (const platform::IoResult closed = catalogue->close(); error == 0) error = closed;
  if (error != 0) {
    image_.release();
    return Outcome::failed(catalogue_unreadable(error));
  }
  if (found.outcome != core::SearchOutcome::Found) {
    image_.release();
    return Outcome::failed("not identified now: raw CRC " + raw_crc + " is not in quernixa.txt");
  }
  out.file = image_.detach();
  out.raw_crc = image.raw_crc;
  out.file_name = std::move(found.record.file_name);
  if (!out.file->identity(out.id)) {
    return Outcome::failed("cannot tell which file was checked");
  }
  return {};
}

Outcome Recheck::names(std::int32_t raw_crc, std::string_view file_name, bool& named) {
  std::unique_ptr<platform::File> catalogue;
  if (Outcome opened = open_catalogue(catalogue); !opened) return opened;
  const core::NameSearch search =
      core::any_record_names(catalogue_, *catalogue, core::numtext::decimal(raw_crc), file_name);
  platform::IoResult error = search.error;
  if (const platform::IoResult closed = catalogue->close(); error == 0) error = closed;
  if (error != 0) {
    return Outcome::failed(catalogue_unreadable(error));
  }
  named = search.outcome == core::NameOutcome::Named;
  return {};
}

Outcome Recheck::open_catalogue(std::unique_ptr<platform::File>& catalogue) {
  if (const platform::IoResult error =
          system_.open(std::string(core::kCatalogueName), platform::OpenFor::Catalogue, catalogue);
      error != 0) {
    return Outcome::failed(catalogue_unreadable(error));
  }
  return {};
}

}  // namespace torol
