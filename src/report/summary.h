// The counts of a report, the summary that says them in words, and the exit status they give.
#pragma once

#include <cstdint>
#include <string>

#include "companion/exit_status.h"
#include "report/result.h"

namespace report {

struct Tally {
  std::uint64_t images = 0;
  std::uint64_t identified = 0;
  std::uint64_t names_differ = 0;  // of the identified
  std::uint64_t unknown = 0;
  std::uint64_t not_cas = 0;
  std::uint64_t bad_header = 0;
  std::uint64_t short_files = 0;
  std::uint64_t no_raw_crc = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t missing = 0;
  std::uint64_t shadowed = 0;
  std::uint64_t never_found = 0;

  void add(const Result& result);
  // AllWell: every image identified (with --missing, no record left over); else SomeLeft.
  companion::ExitStatus status() const;
};

// The summary lines, each ended by `line_end`; the records' line only when they were listed.
std::string summary(const Tally& tally, bool records_listed, std::string_view line_end);

}  // namespace report
