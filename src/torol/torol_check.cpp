#include "torol_check.h"

#include <utility>

#include "cas_image.h"
#include "catalogue.h"
#include "catalogue_search.h"
#include "ioerror.h"
#include "numtext.h"

namespace torol {
namespace {

// As large as the scan's reads.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

std::string stop_text(platform::IoResult error) {
  return "stop " + quernix::numtext::decimal(error);
}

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
  const quernix::ImageCheck image = quernix::check_image(image_);
  switch (image.outcome) {
    case quernix::ImageOutcome::RawCrc:
      break;
    case quernix::ImageOutcome::ShortFile:
    case quernix::ImageOutcome::ReadFailed:
      image_.release();
      return Outcome::failed(unreadable(image.error));
    case quernix::ImageOutcome::NotCas:
    case quernix::ImageOutcome::BadHeader:
    case quernix::ImageOutcome::NoRawCrc:
      image_.release();
      return Outcome::failed(
          "not identified now: no raw CRC (not a CAS image, an empty header or no data)");
  }
  const std::string raw_crc = quernix::numtext::decimal(image.raw_crc);
  quernix::NamedSearch found;
  if (Outcome looked = look_up(raw_crc, name, found); !looked) {
    image_.release();
    return looked;
  }
  if (found.search.outcome != quernix::SearchOutcome::Found) {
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
                         quernix::NamedSearch& found) {
  if (source_.in_memory) {
    found = quernix::look_up_naming(*source_.in_memory, raw_crc, name);
    return {};
  }
  std::unique_ptr<platform::File> catalogue;
  if (const platform::IoResult error = system_.open(std::string(quernix::kCatalogueName),
                                                    platform::OpenFor::Catalogue, catalogue);
      error != 0) {
    return Outcome::failed(catalogue_unreadable(error));
  }
  // Replaced by a pipe or a device since the run began: one reading of it could take the whole
  // run, or never end.
  if (!catalogue->rereadable()) {
    (void)catalogue->close();
    return Outcome::failed("not identified now: quernixa.txt is no longer a regular file");
  }
  found = quernix::look_up_naming(catalogue_, *catalogue, raw_crc, name, kept_, &road_);
  platform::IoResult error = found.search.error;
  if (const platform::IoResult closed = catalogue->close(); error == 0) error = closed;
  if (error != 0) return Outcome::failed(catalogue_unreadable(error));
  return {};
}

}  // namespace torol
