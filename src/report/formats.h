// The three forms of a report on standard output: a table for people, TSV and JSON Lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "companion/messages.h"
#include "report/result.h"

namespace report {

enum class Format { Table, Tsv, Json };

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
};

std::unique_ptr<Writer> make_writer(Format format, Charset charset);

}  // namespace report
