// One line of a report: an image and what its check found, or a catalogue record no image
// matched. A field that does not apply is empty (null in the machine formats).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace report {

enum class Status {
  Identified,  // the raw CRC is in the catalogue
  Unknown,     // the raw CRC is not in it
  NotCas,      // empty, or the first byte is not 0x11
  BadHeader,   // BLKNUM and BLKMAR both 0
  Short,       // the file ends before the check has read what it must
  NoRawCrc,    // a whole CAS image without a raw CRC
  Unreadable,  // with the system's reason
  // Catalogue records that no image matched (--missing):
  Missing,
  Shadowed,    // an earlier record has the same third line
  NeverFound,  // the third line is no raw CRC an image can have
};

constexpr std::string_view status_name(Status status) {
  switch (status) {
    case Status::Identified:
      return "identified";
    case Status::Unknown:
      return "unknown";
    case Status::NotCas:
      return "not-cas";
    case Status::BadHeader:
      return "bad-header";
    case Status::Short:
      return "short";
    case Status::NoRawCrc:
      return "no-raw-crc";
    case Status::Unreadable:
      return "unreadable";
    case Status::Missing:
      return "missing";
    case Status::Shadowed:
      return "shadowed";
    case Status::NeverFound:
      return "never-found";
  }
  return "unknown";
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
};

}  // namespace report
