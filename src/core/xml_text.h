// One rule for writing a text from outside into an XML 1.0 document (a datafile's attribute or
// element text), so that a reader gets back every character the text has, or sees where it
// could not: nothing is dropped.
//
// `&`, `<`, `>`, `"` and `'` as the predefined entities; tab, line feed and carriage return as
// character references (an attribute value would turn them into spaces); DEL and the C1
// controls as character references too, which XML 1.0 allows and keeps visible. What XML 1.0
// cannot hold at all, not even as a reference (the other C0 controls, U+FFFE and U+FFFF) and
// the bytes that are no UTF-8 character are written as \xhh, byte by byte, as core's
// visible-text rule writes them, and a backslash as "\\", so that no name reads as the escape
// of another.
#pragma once

#include <string>
#include <string_view>

namespace core {

void append_xml_text(std::string& out, std::string_view text);

inline std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_xml_text(out, text);
  return out;
}

}  // namespace core
