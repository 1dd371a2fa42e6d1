// --dat: the report as a Logiqx XML datafile, the form collectors' DAT managers read: a header,
// then a game per program of the catalogue that an image holds (a rom per such image), a game
// per image the catalogue does not name, and with --missing a game without a rom per record no
// image matched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/formats.h"

namespace report {

struct DatHeader {
  std::vector<std::string> paths;  // as given (bytes); none: the current folder
  std::string catalogue;           // the catalogue's name, as given
  std::string version;             // the day of the report, YYYYMMDD
};

// Collects the results and writes the whole datafile at the end, since one game gathers images
// from anywhere in the walk.
std::unique_ptr<Writer> make_dat_writer(DatHeader header);

// Today's date (UTC) as a datafile's version: YYYYMMDD.
std::string dat_version_today();

}  // namespace report
