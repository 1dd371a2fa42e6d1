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
#include "core/catalogue_lookup.h"
#include "core/textin.h"
#include "platform/platform.h"
#include "quernix/bufferedout.h"

namespace quernix {

// One value of a write statement, and what its bytes are. Written to a file or a pipe, every
// value goes as its bytes are. A UTF-8 terminal is shown the program's own texts and the
// catalogue's lines in UTF-8 and the rest as its bytes are; a console that shows characters
// (Windows) is shown every value converted from its own character set.
enum class Source {
  Own,        // the program's texts in code page 852
  Outside,    // names from the folder, the raw-CRC line, typed text, arguments: the system's ANSI
              // code page (as their bytes are on a UTF-8 terminal)
  Catalogue,  // a catalogue line: decoded from code page 1250, by the visible-text rule
  Utf8,       // a name as the system holds it in wide characters, in UTF-8
};
struct Piece {
  std::string_view bytes;
  Source source = Source::Outside;
  std::string_view catalogue_line = {};  // Catalogue: the line that `bytes` stand for elsewhere
};
inline Piece own(std::string_view text) { return {text, Source::Own}; }
inline Piece as_is(std::string_view bytes) { return {bytes, Source::Outside}; }
// `line` as read from the catalogue, written to a file or a pipe as `bytes` (the full name as
// WIN2DOS gives it, the file name as it is).
inline Piece from_catalogue(std::string_view line, std::string_view bytes) {
  return {bytes, Source::Catalogue, line};
}
inline Piece in_utf8(std::string_view text) { return {text, Source::Utf8}; }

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
  // One line on standard error, for a person; not checked: a line it refuses is lost.
  void error_line(std::initializer_list<Piece> values);
  // `values` as a stream that shows text as `shows` says, appended to `into`.
  void compose(std::string& into, std::initializer_list<Piece> values, platform::Shows shows);

  platform::System& system_;
  core::TextIn input_;  // standard input
  std::string statement_;
  platform::Shows output_shows_;
  platform::Shows error_shows_;
  // The entries the patterns so far matched, by bare name, while more patterns follow: an entry
  // is checked once however many patterns match it.
  std::unordered_set<std::string> scanned_;
  bool more_patterns_ = false;
  std::string batch_name_;  // INF as the delete batch names it
  // The catalogue as the lookups so far found it, while it stays unchanged; and how the last
  // lookup was answered.
  core::KeptIndex catalogue_index_;
  core::LookupRoad lookup_road_ = core::LookupRoad::Afresh;
};

}  // namespace quernix
