/*
 * Builds the table of broken CAS images, each with the lines and fatal stop expected of quernix
 * and the status and reason expected of the companions. The bytes come from cas_image or from
 * literals, and the expected sizes are written out by hand. The image name goes only into the
 * bad-header and not-CAS messages; the other cases are the same for every name.
 */
#include "support/broken_images.h"

#include "support/fixtures.h"
#include "support/report_texts.h"

namespace fixtures {

// GoogleTest finds this by the argument's namespace and prints the label in place of the raw
// bytes.
void PrintTo(const BrokenImage& image, std::ostream* os) { *os << image.label; }

// A header value is expected in check_body only when its bytes are there: CutInBlkmar has 00 05
// for BLKNUM, giving 5, but no whole BLKMAR.
std::vector<BrokenImage> broken_images(std::string_view name) {
  // The image most cases cut: BLKNUM 2 and BLKMAR 16 declare 272 bytes.
  const std::string header = cas_image(2, 16, "");
  const std::string two_sixteen = lines({"2", "16"});
  return {
      // quernix stops at the first byte; no CAS content at all for the companions.
      {"Empty", "", "", 100, "not-cas", "the file is empty"},
      {"CasMarkAlone", "\x11", "", 100, "short",
       "cut short: the file ends inside the 144-byte header, after 1 byte"},
      {"CutInBlkmar", std::string("\x11\x00\x05", 3), lines({"5"}), 100, "short",
       "cut short: the file ends inside the 144-byte header, after 3 bytes"},
      {"CutInTheHeader", header.substr(0, 100), two_sixteen, 100, "short",
       "cut short: the file ends inside the 144-byte header, after 100 bytes"},
      {"HeaderOnly", header, two_sixteen, 100, "short",
       "cut short: the header declares 272 bytes, the file has 144"},
      {"CutInTheData", cas_image(2, 16, std::string(127, '\x03')), two_sixteen, 100, "short",
       "cut short: the header declares 272 bytes, the file has 271"},
      {"BothHeaderValuesZero", cas_image(0, 0, "\x07"), lines({"0", "0"}) + bad_header(name), 0,
       "bad-header", "a bad CAS header: BLKNUM and BLKMAR are both 0"},
      {"DataAllZero", cas_image(2, 16, std::string(128, '\0')), two_sixteen, 0, "no-raw-crc",
       "no raw CRC: the data bytes are all 0"},
      {"DeclaredHeaderOnly", cas_image(1, 16, ""), lines({"1", "16"}), 0, "no-raw-crc",
       "no raw CRC: the header declares 144 bytes, no data after the header"},
      {"DeclaredLessThanTheHeader", cas_image(0, 100, "\x09"), lines({"0", "100"}), 0, "no-raw-crc",
       "no raw CRC: the header declares 100 bytes, no data after the header"},
      {"NotCas", "plain text", not_cas(name), 0, "not-cas",
       "not a CAS image: the first byte is not 0x11"},
  };
}

}  // namespace fixtures
