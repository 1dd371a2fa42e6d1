// Passes quickly over catalogue bytes in which a searched text cannot stand as a whole line, or
// counts the line ends in them: the vector loops of the catalogue search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace core {

// The byte that ends the data of a text for good.
inline constexpr char kCtrlZ = 26;

// The vector loops of one width. s is not empty in any of them.
struct Skimmer {
  const char* name;
  std::size_t step;
  // From p + pos it takes steps of `step` bytes while pos + step + s.size() <= end, and stops
  // at the first step that needs a closer look: one in which a byte equals s's first byte, the
  // byte s.size() - 1 further equals s's last byte and the byte after that may end a line (a
  // CR, an LF, a Ctrl-Z, or another byte the closer look sorts out); or one that holds a Ctrl-Z.
  // Returns where it stopped. It keeps no count, so it is the fastest of the three.
  std::size_t (*scout)(const char* p, std::size_t pos, std::size_t end, std::string_view s);
  // As scout, but a line end directly after s is only a CR or an LF, and for every byte it
  // passes it adds to `marks` 1 when the byte is a CR or the next byte is an LF: one mark per
  // line end, whatever its kind, which is all a count of lines needs.
  std::size_t (*skim)(const char* p, std::size_t pos, std::size_t end, std::string_view s,
                      std::uint64_t& marks);
  // Only the marks: from p + pos it takes steps while pos + step <= limit, reading the byte at
  // p + limit as well, and stops at the first step that holds a Ctrl-Z. Returns where it
  // stopped.
  std::size_t (*count)(const char* p, std::size_t pos, std::size_t limit, std::uint64_t& marks);
};

// The loops this processor can run, widest first; none where there is no vector code.
std::span<const Skimmer> skimmers();

}  // namespace core
