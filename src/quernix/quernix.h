// QUERNIX: identifies CAS cassette images by their raw CRC in the program catalogue
// "quernixa.txt", and collects a DEL line for each identified image in "torol.bat".
//
// The program-wide state and the routines that work on it. The routines take no parameters,
// as every one of them reads and sets the same few variables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/byte_file.h"
#include "core/textin.h"
#include "platform/platform.h"
#include "quernix/bufferedout.h"
#include "quernix/catalogue_lookup.h"

namespace quernix {

// One value of a write statement. Text of the program itself, in code page 852 (its messages and
// the full names converted by WIN2DOS), is shown in the terminal's character set where that
// differs; everything else (names from the folder, the catalogue's file-name and raw-CRC lines,
// typed text) is written as its bytes are.
struct Piece {
  std::string_view bytes;
  bool console_text = false;
};
inline Piece own(std::string_view text) { return {text, true}; }
inline Piece as_is(std::string_view bytes) { return {bytes, false}; }

class Quernix {
 public:
  explicit Quernix(platform::System& system);

  // The whole run, from the opening of the streams to the closing lines. Returns the exit
  // status: 0, or the number of the fatal stop that ended it after its report.
  int RUN();

  // The test seam: tests, fuzzers and benchmarks drive the routines one at a time.
  friend struct RoutineAccess;

 private:
  void QUERY();                           // query mode: one typed raw CRC
  void SCAN(const std::string& pattern);  // scan mode: every matching directory entry
  void HELP();                            // the usage text
  void VERSION();                         // the version line
  void CHECK();                           // the CAS header check and raw CRC of `F`
  std::uint8_t GETBYTE_();                // the next byte of `F`
  void FINDCRC();                         // looks `S` up in the catalogue and reports
  void OPENBATCH();                       // creates "torol.bat" as `FT`
  void CLOSEALL();                        // the closing lines, then closes `FT`

  // Program-wide variables.
  std::string S;    // the searched raw CRC text
  std::string INF;  // the name of the current input
  std::int32_t FCRC = 0;
  std::string S1, S2, S3;    // the catalogue record read last
  core::ByteFile F;          // the candidate being checked
  core::TextIn FF;           // the catalogue, while a lookup reads it
  platform::BufferedOut FT;  // the delete batch
  platform::SEARCHREC DIRINFO;

  // One write statement on standard output, handed to the system when it ends.
  void WRITE(std::initializer_list<Piece> values);
  void WRITELN(std::initializer_list<Piece> values);
  void append(const Piece& piece);

  platform::System& system_;
  core::TextIn input_;  // standard input
  std::string statement_;
  bool utf8_output_;  // standard output shows UTF-8: the console texts are converted
  // The entries the patterns so far matched, by bare name, while more patterns follow: an entry
  // is checked once however many patterns match it.
  std::unordered_set<std::string> scanned_;
  bool more_patterns_ = false;
  std::string batch_name_;  // INF as the delete batch names it
  // The catalogue as the lookups so far found it, while it stays unchanged; and how the last
  // lookup was answered.
  KeptIndex catalogue_index_;
  LookupRoad lookup_road_ = LookupRoad::Afresh;
};

}  // namespace quernix
