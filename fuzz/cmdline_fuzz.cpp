// The command-line splitter: exactly the words of a plain byte-at-a-time reading of the same
// line; never more words than runs of separators allow, never a byte that was not in the line,
// and quotes only where they were doubled or flipped away.
#include <cstdlib>

#include "core/cmdline.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = core::cmdline::split(line);
  const std::string_view used = line.substr(0, line.find('\0'));
  std::size_t starts = 0;  // places where a word can start: a non-separator after a separator
  std::size_t quotes = 0;
  bool previous_separator = true;
  for (const char c : used) {
    const bool separator =
        static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32;
    if (!separator && previous_separator) ++starts;
    previous_separator = separator;
    quotes += c == '"';
  }
  std::size_t bytes = 0;
  for (const std::string& w : words) {
    bytes += w.size();
    if (w.find('"') != std::string::npos) std::abort();
  }
  if (words.size() > starts || bytes + quotes > used.size()) std::abort();
  const std::vector<std::string> expected = reference::split(line);
  if (words != expected) std::abort();
  const core::cmdline::Arguments taken = core::cmdline::arguments(words);
  const std::vector<std::string>& arguments = taken.words;
  if (arguments.size() != (expected.empty() ? 0 : expected.size() - 1)) std::abort();
  std::vector<std::size_t> cut;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != expected[i + 1].substr(0, core::cmdline::kMaxArgument)) std::abort();
    if (expected[i + 1].size() > core::cmdline::kMaxArgument) cut.push_back(i);
  }
  // Every argument cut is said, and only those.
  if (taken.cut != cut) std::abort();
  return 0;
}
