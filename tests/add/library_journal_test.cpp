// The journal of quernix-add --into: any name survives it, and a journal cut anywhere is never
// taken for a complete one (a run killed while writing it appended nothing).
#include "add/library_journal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

add::Journal sample() {
  add::Journal journal;
  journal.catalogue = "/home/a/quernixa.txt";
  // Names with a line end, a colon and digits, as Linux allows them.
  journal.entries.push_back({"1", "A.CAS", "/home/a/x\n2:y/A.CAS", {2049, 131}, "7"});
  journal.entries.push_back(
      {"2", "12:B.CAS", "/home/a/12:B.CAS", {2049, 18446744073709551615U}, "9"});
  return journal;
}

TEST(LibraryJournal, ReadsBackWhatWasWritten) {
  const add::Journal written = sample();
  add::Journal read;
  ASSERT_TRUE(add::read_journal(add::journal_text(written), read));
  EXPECT_EQ(read.catalogue, written.catalogue);
  ASSERT_EQ(read.entries.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.entries[i].staged, written.entries[i].staged);
    EXPECT_EQ(read.entries[i].final_name, written.entries[i].final_name);
    EXPECT_EQ(read.entries[i].original, written.entries[i].original);
    EXPECT_EQ(read.entries[i].identity, written.entries[i].identity);
    EXPECT_EQ(read.entries[i].raw_crc, written.entries[i].raw_crc);
  }
}

TEST(LibraryJournal, NoCutOfItIsComplete) {
  const std::string text = add::journal_text(sample());
  for (std::size_t size = 0; size < text.size(); ++size) {
    add::Journal read;
    EXPECT_FALSE(add::read_journal(text.substr(0, size), read)) << size;
  }
  add::Journal read;
  EXPECT_FALSE(add::read_journal(text + "x", read));
  EXPECT_FALSE(add::read_journal("", read));
}

}  // namespace
