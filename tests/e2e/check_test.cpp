// The CAS header check and raw CRC, one image at a time.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Runs the program on one CAS image per table row and compares the console text, standard error,
// exit status, torol.bat and the image. Each row gives an image's bytes and what must come of
// them, and the parameterized test plays it in a Sandbox of its own beside a catalogue of the same
// three records. An image declares its size as BLKNUM * 128 + BLKMAR, and its raw CRC is the sum
// of the data bytes that follow a 144-byte header, up to that size. Rows with a nonzero status
// break off where the bytes run out.
struct CheckCase {
  // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::string file;   // the image's name, also the pattern
  std::string image;  // its bytes
  std::string body;   // what follows the name line, up to the closing lines
  // The whole of torol.bat after the run: a DEL line when the CRC was found, else empty.
  std::string batch;
  int status = 0;  // 0, or the number of the fatal stop
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of CheckCase;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// The catalogue every case can look up in.
const fixtures::Record kSmall{"Kicsi j\xE1t\xE9k", "KICSI.CAS", "7"};
const fixtures::Record kFirst{"Els\xF5", "ELSO.CAS", std::string(fixtures::kGameCrc)};
// The CRC is what largest_image(33168) sums to: 8421504 data bytes of 255 make 2147483520.
const fixtures::Record kLargest{"Legnagyobb", "NAGY.CAS", "2147483520"};

// The found report of each, with the full name as the console shows it.
std::string found_small(std::string_view name) {
  // The accented letters are E1 and E9 in the catalogue but A0 and 82 on the console, so the name
  // is spelt out again instead of taken from kSmall.
  return fixtures::found(name, "Kicsi j\xA0t\x82k", kSmall.file, kSmall.crc);
}
std::string found_first(std::string_view name) {
  return fixtures::found(name, "Els\x8B", kFirst.file, kFirst.crc);
}

// Builds text that may hold zero bytes, at which a string made from a plain literal would be cut
// off.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text.push_back(static_cast<char>(v));
  return text;
}

// 0x11, BLKNUM 65535 and BLKMAR `blkmar`, then data bytes 0xFF up to the declared size.
std::string largest_image(std::uint16_t blkmar) {
  const std::size_t bsize = 65535u * 128u + blkmar;
  std::string image = fixtures::cas_image(65535, blkmar, "");
  // Only the bytes added here become 0xFF; the header that cas_image wrote stays as it is.
  image.resize(bsize, '\xFF');
  return image;
}

std::vector<CheckCase> check_cases() {
  const std::string name5 = "T.CAS";
  // Several rows pin a limit from both sides. A sum of 2147483520 is looked up, while one more
  // 0xFF byte makes 2147483775, past 2147483647, and ends without a lookup. A declared 2 * 128 +
  // 16 = 272 bytes needs 128 after the header, so 127 stop with 100. BLKNUM is read high byte
  // first: 00 05 is 5.
  std::vector<CheckCase> cases = {
      {"NotCasOneByte", name5, bytes({0x10}), fixtures::not_cas(name5), ""},
      {"NotCasReadsOnlyTheFirstByte", name5, "MZ" + std::string(1000, '\x11'),
       fixtures::not_cas(name5), ""},
      {"NotCasElevenByteName", "ABCDEFG.CAS", "x", fixtures::not_cas("ABCDEFG.CAS"), ""},
      {"NotCasTwelveByteName", "ABCDEFGH.CAS", "x", fixtures::not_cas("ABCDEFGH.CAS"), ""},
      {"NotCasThirteenByteName", "ABCDEFGHI.CAS", "x", fixtures::not_cas("ABCDEFGHI.CAS"), ""},
      {"ZeroHeaderReadsFiveBytes", name5, bytes({0x11, 0, 0, 0, 0}),
       fixtures::lines({"0", "0"}) + fixtures::bad_header(name5), ""},
      {"ZeroHeaderWithMoreBytes", name5, fixtures::cas_image(0, 0, "\x07"),
       fixtures::lines({"0", "0"}) + fixtures::bad_header(name5), ""},
      {"TwoAndSixteen", name5, fixtures::game_image(),
       fixtures::lines({"2", "16"}) + found_first(name5), fixtures::del_line(name5)},
      {"HighByteFirst", name5, fixtures::cas_image(256, 0, "") + std::string(256 * 128 - 144, '\0'),
       fixtures::lines({"256", "0"}), ""},
      {"DeclaredOneByte", name5, fixtures::cas_image(0, 1, ""), fixtures::lines({"0", "1"}), ""},
      {"DeclaredHeaderOnly", name5, fixtures::cas_image(1, 16, ""), fixtures::lines({"1", "16"}),
       ""},
      {"DeclaredLessThanHeaderStillReadsIt", name5, fixtures::cas_image(0, 100, "\x09\x09"),
       fixtures::lines({"0", "100"}), ""},
      {"DeclaredOneDataByte", name5, fixtures::cas_image(1, 17, "\x07"),
       fixtures::lines({"1", "17"}) + found_small(name5), fixtures::del_line(name5)},
      {"BytesBeyondTheDeclaredSizeAreNotRead", name5,
       fixtures::cas_image(1, 17, "\x07\xFF\xFF\xFF"),
       fixtures::lines({"1", "17"}) + found_small(name5), fixtures::del_line(name5)},
      {"FillerIsNotSummed", name5, fixtures::cas_image(1, 17, "\x07", '\xFF'),
       fixtures::lines({"1", "17"}) + found_small(name5), fixtures::del_line(name5)},
      {"NotInTheCatalogue", name5, fixtures::cas_image(1, 18, "\x07\x01"),
       fixtures::lines({"1", "18"}) + fixtures::not_found(name5, 8), ""},
      {"DataAllZeroIsNoRawCrc", name5, fixtures::cas_image(2, 16, std::string(128, '\0')),
       fixtures::lines({"2", "16"}), ""},
      {"LargestSumThatFits", name5, largest_image(33168),
       fixtures::lines({"65535", "33168"}) + fixtures::found(name5, kLargest),
       fixtures::del_line(name5)},
      {"SumPastTheSignedRangeIsNoRawCrc", name5, largest_image(33169),
       fixtures::lines({"65535", "33169"}), ""},
      // Fatal stop 100: the lines before the missing byte stay, nothing follows them.
      {"EmptyFile", name5, "", "", "", 100},
      {"CasMarkAlone", name5, bytes({0x11}), "", "", 100},
      {"ThreeBytes", name5, bytes({0x11, 0x00, 0x05}), fixtures::lines({"5"}), "", 100},
      {"FourBytes", name5, bytes({0x11, 0x00, 0x05, 0x00}), fixtures::lines({"5"}), "", 100},
      {"ShorterThanTheHeader", name5, fixtures::cas_image(2, 16, "").substr(0, 143),
       fixtures::lines({"2", "16"}), "", 100},
      {"ShorterThanDeclared", name5, fixtures::cas_image(2, 16, std::string(127, '\x03')),
       fixtures::lines({"2", "16"}), "", 100},
      {"AllFFHeaderWithoutData", name5, bytes({0x11, 0xFF, 0xFF, 0xFF, 0xFF}) + std::string(139, 0),
       fixtures::lines({"65535", "65535"}), "", 100},
  };
  return cases;
}

class Check : public testing::TestWithParam<CheckCase> {};

TEST_P(Check, WritesTheHeaderLinesAndLooksUpTheRawCrc) {
  const CheckCase& c = GetParam();
  Sandbox box;
  box.write(c.file, c.image);
  box.write("quernixa.txt", fixtures::catalogue({kSmall, kFirst, kLargest}, "\n"));
  const Outcome outcome = run(box, {c.file}, "");
  const std::string expected = c.file + "\r\n" + c.body;
  if (c.status == 0) {
    EXPECT_EQ(outcome.out, expected + std::string(fixtures::kClosing));
    EXPECT_EQ(outcome.err, "");
  } else {
    // No closing lines here: a fatal stop leaves only what was printed before it.
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(fixtures::report_number(outcome.err), c.status) << outcome.err;
  }
  EXPECT_EQ(outcome.status, c.status);
  // Compared after fatal stops too, where the rows expect an empty batch.
  EXPECT_EQ(box.read("torol.bat"), c.batch);
  EXPECT_EQ(box.read(c.file), c.image) << "the image must not change";
}

INSTANTIATE_TEST_SUITE_P(Cases, Check, testing::ValuesIn(check_cases()),
                         [](const auto& p) { return p.param.name; });

// The parameterized suite registers as Cases/Check, so this plain test can use the name Check
// without clashing with the fixture class.
TEST(Check, FullNameOfAFoundImageIsShownInTheConsoleCodePage) {
  Sandbox box;
  box.write("K.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write("quernixa.txt", fixtures::catalogue({kSmall}));
  const Outcome outcome = run(box, {"K.CAS"}, "");
  EXPECT_EQ(outcome.out, "K.CAS\r\n" + fixtures::lines({"1", "17"}) +
                             fixtures::found("K.CAS", "Kicsi j\xA0t\x82k", "KICSI.CAS", "7") +
                             std::string(fixtures::kClosing));
}

}  // namespace
}  // namespace e2e
