/*
 * Counts results by status and derives the exit status and the closing words from the same
 * counters. The image total always equals the sum of the identified, unknown, broken and
 * unreadable counts.
 */
#include "report/summary.h"

namespace report {

void Tally::add(const Result& result) {
  switch (result.status) {
    case Status::Identified:
      ++identified;
      // An empty name_agrees does not equal false, so only a name that was compared and differed
      // counts.
      if (result.name_agrees == false) ++names_differ;
      break;
    case Status::Unknown:
      ++unknown;
      break;
    case Status::NotCas:
      ++not_cas;
      break;
    case Status::BadHeader:
      ++bad_header;
      break;
    case Status::Short:
      ++short_files;
      break;
    case Status::NoRawCrc:
      ++no_raw_crc;
      break;
    case Status::Unreadable:
      ++unreadable;
      break;
    case Status::Missing:
      ++missing;
      // Catalogue records return here, past the image total below.
      return;
    case Status::Shadowed:
      ++shadowed;
      return;
    case Status::NeverFound:
      ++never_found;
      return;
  }
  ++images;
}

companion::ExitStatus Tally::status() const {
  // Five images, all identified, with one record missing give SomeLeft; no images and no records
  // left give AllWell. Differing names do not matter.
  const bool all = identified == images && missing + shadowed + never_found == 0;
  return all ? companion::ExitStatus::AllWell : companion::ExitStatus::SomeLeft;
}

std::string summary(const Tally& t, bool records_listed, std::string_view line_end) {
  const auto n = [](std::uint64_t count) { return std::to_string(count); };
  // Broken is a sum made here: 2 not-cas and 1 short read as 3 broken.
  std::string text =
      "Checked " + n(t.images) + (t.images == 1 ? " image: " : " images: ") + n(t.identified) +
      " identified (" + n(t.names_differ) + " of them with a name that differs), " + n(t.unknown) +
      " unknown, " + n(t.not_cas + t.bad_header + t.short_files + t.no_raw_crc) + " broken (" +
      n(t.not_cas) + " not-cas, " + n(t.bad_header) + " bad-header, " + n(t.short_files) +
      " short, " + n(t.no_raw_crc) + " no-raw-crc), " + n(t.unreadable) + " unreadable.";
  text += line_end;
  if (records_listed) {
    text += "Catalogue records: " + n(t.missing) + " missing, " + n(t.shadowed) + " shadowed, " +
            n(t.never_found) + " never-found.";
    text += line_end;
  }
  return text;
}

}  // namespace report
