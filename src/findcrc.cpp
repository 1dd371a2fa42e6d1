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
  for (const char c : name) {
    if (c == '"' || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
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
    // A quote or a control byte in the name would let the rest of it run as commands.
    if (batch_safe(INF)) platform::IOCHECK(FT.write_line(batch_line(INF)), kBatchName);
  } else {
    WRITELN({own("!!! Ez a program ("), as_is(INF), own(") ("), as_is(numtext::decimal(FCRC)),
             own(") m\x82g nem szerepel az adatb\xA0zisban!")});
  }
}

}  // namespace quernix
