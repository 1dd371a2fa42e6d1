// The texts of the trash (the .trashinfo, its Path and the names in the trash) and the byte
// comparison of --keep-in, where the end-to-end cases show only a few of their inputs.
#include "torol/torol_trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "support/memory_file.h"
#include "torol/torol_library.h"

namespace {

TEST(TrashInfoPath, EscapesAllButTheUnreservedCharactersAndTheSeparator) {
  const struct {
    std::string path;
    std::string escaped;
  } cases[] = {
      {"/home/u/GAME.CAS", "/home/u/GAME.CAS"},
      {"a-b_c.d!e~f*g'h(i)j", "a-b_c.d!e~f*g'h(i)j"},
      {"MY GAME%.CAS", "MY%20GAME%25.CAS"},
      {";?:@&=+$,#", "%3B%3F%3A%40%26%3D%2B%24%2C%23"},
      {"\xC3\xA1rv\xED"
       "z",
       "%C3%A1rv%EDz"},  // UTF-8 or not: the bytes
      {std::string("a\nb\0c", 5), "a%0Ab%00c"},
      {"\x7F\xFF", "%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(torol::trash_info_path(c.path), c.escaped) << c.path;
}

TEST(TrashName, TheSuffixGoesBeforeTheExtension) {
  EXPECT_EQ(torol::trash_name("GAME.CAS", 0), "GAME.CAS");
  EXPECT_EQ(torol::trash_name("GAME.CAS", 1), "GAME_1.CAS");
  EXPECT_EQ(torol::trash_name("GAME.CAS", 12), "GAME_12.CAS");
  EXPECT_EQ(torol::trash_name("a.b.cas", 2), "a.b_2.cas");
  EXPECT_EQ(torol::trash_name("NOEXT", 3), "NOEXT_3");
  EXPECT_EQ(torol::trash_name(".hidden", 1), ".hidden_1");
}

// TZ for as long as it lives, and the one before it after.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

TEST(TrashInfo, TheDeletionDateIsLocalTime) {
  const TimeZone zone("UTC-2");  // POSIX TZ: two hours east of UTC
  // 2027-01-03 07:05:09 UTC.
  EXPECT_EQ(torol::trash_info("/home/u/MY%20GAME.CAS", 1798959909),
            "[Trash Info]\nPath=/home/u/MY%20GAME.CAS\nDeletionDate=2027-01-03T09:05:09\n");
}

TEST(SameBytes, EveryByteCountsWhateverTheReadSizes) {
  const std::string big(200'000, 'x');
  std::string last_differs = big;
  last_differs.back() = 'y';
  std::string second_block_differs = big;
  second_block_differs[70'000] = 'y';
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"", "", true},
      {big, big, true},
      {big, last_differs, false},
      {big, second_block_differs, false},
      {big, big + "x", false},  // one holds the other and more
      {big.substr(0, 65536), big.substr(0, 65536), true},
      {big.substr(0, 65536), big.substr(0, 65537), false},
  };
  for (const auto& c : cases) {
    // Reads of 7 bytes against reads of whole blocks.
    testing_support::MemoryFile a(c.a, 7);
    testing_support::MemoryFile b(c.b);
    EXPECT_EQ(torol::same_bytes(a, b), c.same) << c.a.size() << " " << c.b.size();
    testing_support::MemoryFile a_again(c.a);
    testing_support::MemoryFile b_again(c.b, 7);
    EXPECT_EQ(torol::same_bytes(b_again, a_again), c.same) << c.a.size() << " " << c.b.size();
  }
}

}  // namespace
