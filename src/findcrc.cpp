// The catalogue lookup: "quernixa.txt" holds three lines a record (full name, file name, raw
// CRC), read afresh for every lookup until a record's third line equals S.
#include <array>

#include "fatal.h"
#include "numtext.h"
#include "quernix.h"

namespace quernix {
namespace {

std::string batch_line(std::string_view name) {
  std::string line = "DEL \"";
  for (const char c : name) {
    line.push_back(c);
    if (c == '%') line.push_back('%');  // a batch file reads a single % as a variable
  }
  line.push_back('"');
  return line;
}

}  // namespace

bool batch_safe(std::string_view name) {
  // A wildcard deletes more than the one file; a backslash, slash or colon reaches another
  // folder or drive; < > | are refused by cmd even when quoted.
  static constexpr std::string_view kRefused = "\"*?\\/:<>|";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      return false;
    }
  }
  // Windows drops a trailing dot or blank from a name, so the line would name another file.
  return name.empty() || (!name.ends_with('.') && !name.ends_with(' '));
}

void Quernix::FINDCRC() {
  std::unique_ptr<platform::File> catalogue;
  platform::IOCHECK(system_.open(std::string(kCatalogueName), platform::Access::Read,
                                 platform::Disposition::OpenExisting, catalogue),
                    kCatalogueName);
  FF.attach(*catalogue);
  // The record stays in the catalogue's buffer while it is compared; only the one read last is
  // copied out.
  std::array<textio::TextIn::Line, 3> record;
  platform::IOCHECK(FF.find_record(record, S), kCatalogueName);
  S1.assign(FF.text(record[0]));
  S2.assign(FF.text(record[1]));
  S3.assign(FF.text(record[2]));
  FF.detach();
  platform::IOCHECK(catalogue->close(), kCatalogueName);
  if (S3 == S) {
    WRITELN({as_is(INF), own(" :")});
    WRITELN({own(" A keresett program teljes neve: "), own(WIN2DOS(S1))});
    WRITELN({own(" A keresett program fileneve   : "), as_is(S2)});
    WRITELN({own(" A keresett program Raw CRC-je : "), as_is(S3)});
    // A name that cannot be quoted safely, or that the batch's reader would take for another
    // file, gets the report but no line.
    if (batch_safe(INF) && system_.batch_name(INF, batch_name_) && batch_safe(batch_name_)) {
      platform::IOCHECK(FT.write_line(batch_line(batch_name_)), kBatchName);
    }
  } else {
    WRITELN({own("!!! Ez a program ("), as_is(INF), own(") ("), as_is(numtext::decimal(FCRC)),
             own(") m\x82g nem szerepel az adatb\xA0zisban!")});
  }
}

}  // namespace quernix
