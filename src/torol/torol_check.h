// quernix-torol's re-check of one named file: the scan's own candidate open, then the
// identification of the image and the catalogue lookup, as the scan decides them: one lookup a
// line, through the checked index that the scan's lookups keep (core/catalogue_lookup.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "companion/outcome.h"
#include "core/byte_file.h"
#include "core/catalogue_lookup.h"
#include "core/textin.h"
#include "platform/platform.h"
#include "torol/torol_catalogue.h"

namespace torol {

using companion::Outcome;

// A file that is identified now, still open as the check opened it.
struct Identified {
  std::unique_ptr<platform::File> file;
  platform::FileIdentity id;
  std::int32_t raw_crc = 0;  // the image's raw CRC
  std::string file_name;     // the file-name line of the first record with that raw CRC
  bool named = false;        // some record with that raw CRC names the file checked
};

class Recheck {
 public:
  // Looks the raw CRCs up in `source`: by default the catalogue `system` opens at each line.
  explicit Recheck(platform::System& system, CatalogueSource source = {});

  // Checks `name` as the scan checks a candidate: done when it is identified, into `out`, with
  // whether a record of its raw CRC names it (core::names_agree).
  Outcome check(const std::string& name, Identified& out) { return check(name, name, out); }
  // The same for the file at `path`, whose own name (the last part of the path) is `name`.
  Outcome check(const std::string& path, const std::string& name, Identified& out);
  // The same for the file `candidate`, open already (read from its start), whose name is `name`.
  Outcome check_file(std::unique_ptr<platform::File> candidate, const std::string& name,
                     Identified& out);

  // How the last lookup of the opened catalogue was answered, for tests.
  core::LookupRoad last_road() const { return road_; }

 private:
  platform::System& system_;
  core::ByteFile image_;
  core::TextIn catalogue_;
  CatalogueSource source_;
  core::KeptIndex kept_;
  core::LookupRoad road_ = core::LookupRoad::Afresh;

  // The lookup of the catalogue for a file of `name` whose raw CRC is `raw_crc`.
  Outcome look_up(const std::string& raw_crc, const std::string& name, core::NamedSearch& found);
};

}  // namespace torol
