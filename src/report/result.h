// One line of a report: an image and what its check found, or a catalogue record no image
// matched. A field that does not apply is empty (null in the machine formats).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/image_verdict.h"
#include "platform/digests.h"

namespace report {

// An image's statuses are core's (image_verdict.h), in its order; then the catalogue records'.
enum class Status {
  Identified,
  Unknown,
  NotCas,
  BadHeader,
  Short,
  NoRawCrc,
  Unreadable,
  // Catalogue records that no image matched (--missing):
  Missing,
  Shadowed,    // an earlier record has the same third line
  NeverFound,  // the third line is no raw CRC an image can have
};

constexpr Status status_of(core::ImageStatus status) { return static_cast<Status>(status); }
static_assert(status_of(core::ImageStatus::Identified) == Status::Identified &&
              status_of(core::ImageStatus::NotCas) == Status::NotCas &&
              status_of(core::ImageStatus::Unreadable) == Status::Unreadable);

constexpr std::string_view status_name(Status status) {
  switch (status) {
    case Status::Missing:
      return "missing";
    case Status::Shadowed:
      return "shadowed";
    case Status::NeverFound:
      return "never-found";
    default:
      return core::status_name(static_cast<core::ImageStatus>(status));
  }
}

struct Result {
  Status status = Status::Unknown;
  std::optional<std::int32_t> raw_crc;
  std::optional<std::uint64_t> size;
  std::optional<std::string> path;       // bytes, as the walk formed it
  std::optional<std::string> full_name;  // code page 1250, as the catalogue holds it
  std::optional<std::string> file_name;  // code page 1250
  std::optional<std::uint64_t> line;     // of the record's first line, from 1
  std::optional<bool> name_agrees;
  std::optional<std::string> duplicate_of;  // bytes, as `path`
  std::optional<std::string> reason;        // UTF-8
  std::optional<platform::Digests> hashes;  // --hashes, --dat: of the whole file, read whole
};

}  // namespace report
