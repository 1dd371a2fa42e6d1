// quernix-report --hashes: each image's CRC32, MD5 and SHA-1 of the whole file, against Python's
// zlib and hashlib over the same files, and written out for the small ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// What a command prints on its standard output.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> chunk{};
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    out.append(chunk.data(), got);
  }
  pclose(pipe);
  return out;
}

// Every *.cas file of the folder: its name and "CRC32\tMD5\tSHA1" by Python's zlib and hashlib.
std::map<std::string, std::string> python_digests(const Sandbox& box) {
  const std::string script =
      "import hashlib, os, zlib\n"
      "for n in sorted(os.listdir('.')):\n"
      "    if n.endswith('.cas'):\n"
      "        b = open(n, 'rb').read()\n"
      "        print(n, '%08x' % zlib.crc32(b), hashlib.md5(b).hexdigest(),\n"
      "              hashlib.sha1(b).hexdigest(), sep='\\t')\n";
  box.write("digests.py", script);
  std::istringstream lines(output_of("cd '" + box.work().string() + "' && python3 digests.py"));
  std::map<std::string, std::string> digests;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    digests[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return digests;
}

// The TSV rows by path: the three hash columns after "size".
std::map<std::string, std::string> reported_digests(const std::string& tsv) {
  std::istringstream lines(tsv);
  std::map<std::string, std::string> digests;
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() < 7) continue;
    digests[fields[6]] = fields[3] + '\t' + fields[4] + '\t' + fields[5];
  }
  return digests;
}

constexpr std::string_view kHashHeader =
    "status\traw_crc\tsize\tcrc32\tmd5\tsha1\tpath\tfull_name\tfile_name\tline\tname_agrees\t"
    "duplicate_of\treason\n";

// A file larger than any read buffer, in a pattern no run of equal bytes could hide.
std::string large_bytes(std::size_t size, char first) {
  std::string bytes(size, '\0');
  std::uint32_t x = static_cast<unsigned char>(first) + 1;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 16);
  }
  bytes[0] = first;
  return bytes;
}

TEST(ReportHashes, MatchPythonOverEveryKindOfImage) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  box.write("empty.cas", "");
  box.write("one.cas", "\x11");
  box.write("game.cas", fixtures::game_image());
  // The check reads up to the declared size; the hashes read on to the end.
  box.write("tail.cas", fixtures::game_image() + std::string(70000, '\x5a'));
  box.write("cut.cas", fixtures::cas_image(2, 16, "\x01"));
  box.write("text.cas", "hello");
  box.write("large.cas", large_bytes(3 * 1024 * 1024 + 17, '\x11'));
  box.write("noise.cas", large_bytes(200001, 'x'));
  // Many images, hashed beside the walk in batches: each digest with its own image, in order.
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "many%03d.cas", i);
    box.write(name,
              fixtures::cas_image(
                  1, 17, std::string(static_cast<std::size_t>(1 + i % 7), static_cast<char>(i))));
  }
  const Outcome outcome = run_report(box, {"--tsv", "--hashes"});
  ASSERT_EQ(outcome.status, 1) << outcome.err;
  ASSERT_TRUE(outcome.out.starts_with(kHashHeader)) << outcome.out;
  const std::map<std::string, std::string> expected = python_digests(box);
  ASSERT_EQ(expected.size(), 308u) << "python3 did not give the digests";
  EXPECT_EQ(reported_digests(outcome.out), expected);
  // The rows in the order of the walk, the names' byte order.
  std::vector<std::string> paths;
  std::istringstream lines(outcome.out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i < 7; ++i) std::getline(in, field, '\t');
    paths.push_back(field);
  }
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
}

// The digests of an empty file and of "abc", as every implementation gives them.
constexpr std::string_view kEmpty =
    "00000000\td41d8cd98f00b204e9800998ecf8427e\tda39a3ee5e6b4b0d3255bfef95601890afd80709";
constexpr std::string_view kAbc =
    "352441c2\t900150983cd24fb0d6963f7d28e17f72\ta9993e364706816aba3e25717850c26c9cd0d89d";

TEST(ReportHashes, TsvColumnsFollowTheSize) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  box.write("abc.cas", "abc");
  box.write("empty.cas", "");
  const Outcome outcome = run_report(box, {"--hashes", "--tsv", "--missing"});
  EXPECT_EQ(outcome.out, std::string(kHashHeader) + "not-cas\t\t3\t" + std::string(kAbc) +
                             "\tabc.cas\t\t\t\t\t\tnot a CAS image: the first byte is not 0x11\n"
                             "not-cas\t\t0\t" +
                             std::string(kEmpty) +
                             "\tempty.cas\t\t\t\t\t\tthe file is empty\n"
                             "missing\t384\t\t\t\t\t\tGame\tGAME.CAS\t1\t\t\t\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST(ReportHashes, JsonKeysFollowTheSize) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  box.write("abc.cas", "abc");
  const Outcome outcome = run_report(box, {"--json", "--hashes", "--missing"});
  EXPECT_EQ(outcome.out,
            "{\"status\":\"not-cas\",\"raw_crc\":null,\"size\":3,\"crc32\":\"352441c2\","
            "\"md5\":\"900150983cd24fb0d6963f7d28e17f72\","
            "\"sha1\":\"a9993e364706816aba3e25717850c26c9cd0d89d\",\"path\":\"abc.cas\","
            "\"full_name\":null,\"file_name\":null,\"line\":null,\"name_agrees\":null,"
            "\"duplicate_of\":null,\"reason\":\"not a CAS image: the first byte is not 0x11\"}\n"
            "{\"status\":\"missing\",\"raw_crc\":384,\"size\":null,\"crc32\":null,\"md5\":null,"
            "\"sha1\":null,\"path\":null,\"full_name\":\"Game\",\"file_name\":\"GAME.CAS\","
            "\"line\":1,\"name_agrees\":null,\"duplicate_of\":null,\"reason\":null}\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST(ReportHashes, NoneForAnImageNotRead) {
  if (windows_program()) GTEST_SKIP() << "Wine shows no symbolic link";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  box.write("GAME.CAS", fixtures::game_image());
  fs::create_symlink("GAME.CAS", box.work() / "link.cas");
  const Outcome outcome = run_report(box, {"--tsv", "--hashes"});
  EXPECT_EQ(outcome.out,
            std::string(kHashHeader) +
                "identified\t384\t272\t9bf50dcb\t3ef261b3c576f061753509a2cf6d36d2\t"
                "fa15ef0403ee11f02e7cae67eb0cc256f0e0299c\tGAME.CAS\tGame\tGAME.CAS\t1\t"
                "true\t\t\n"
                "unreadable\t\t\t\t\t\tlink.cas\t\t\t\t\t\ta symbolic link\n");
  EXPECT_EQ(outcome.status, 1);
}

// Without --hashes the formats stay as they were: no column, no key, no read past the check.
TEST(ReportHashes, OnlyWhenAsked) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  box.write("abc.cas", "abc");
  EXPECT_EQ(run_report(box, {"--tsv"}).out,
            std::string(kReportTsvHeader) +
                "not-cas\t\t3\tabc.cas\t\t\t\t\t\tnot a CAS image: the first byte is not 0x11\n");
}

TEST(ReportHashes, RefusedWithTheTable) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  const Outcome outcome = run_report(box, {"--hashes"});
  EXPECT_EQ(outcome.out, "");
  const std::string end = windows_program() ? "\r\n" : "\n";
  EXPECT_EQ(outcome.err,
            "quernix-report: --hashes: only with --tsv, --json or --dat (see quernix-report "
            "--help)" +
                end);
  EXPECT_EQ(outcome.status, 2);
}

}  // namespace
}  // namespace e2e
