// The three forms of a report on standard output: a table for people, TSV and JSON Lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "companion/messages.h"
#include "report/result.h"

namespace report {

enum class Format { Table, Tsv, Json, Dat };

// Whether the machine formats carry each image's whole-file digests (--hashes).
enum class Hashes { Off, On };

// The line end of the texts for people (the table, standard error): the system's own, as in
// every companion's messages. TSV and JSON Lines end their lines with LF everywhere.
using companion::kLineEnd;

// The character set of the table for people: UTF-8, or the program's own code page 852.
enum class Charset { Utf8, Cp852 };

class Writer {
 public:
  virtual ~Writer() = default;
  // What comes before the first result.
  virtual void begin(std::string& out) = 0;
  virtual void row(const Result& result, std::string& out) = 0;
  // What comes after the last result.
  virtual void end(std::string& out) { (void)out; }
};

// The table, TSV or JSON Lines writer (the datafile's is dat_format.h's).
std::unique_ptr<Writer> make_writer(Format format, Charset charset, Hashes hashes = Hashes::Off);

}  // namespace report
