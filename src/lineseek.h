// Passes quickly over catalogue bytes in which a searched text cannot stand as a whole line,
// counting the line ends on the way: the vector loops of the catalogue search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// The byte that ends the data of a text for good.
inline constexpr char kCtrlZ = 26;

// One vector loop. From p + pos it takes steps of `step` bytes while pos + step + s.size() <=
// end, and stops at the first step that needs a closer look: one in which a byte equals s's
// first byte, the byte s.size() - 1 further equals s's last byte and the byte after that may
// end a line; or one that holds a Ctrl-Z. Returns where it stopped. For every byte it passes it
// adds to `marks` 1 when the byte is a CR or the next byte is an LF: one mark per line end,
// whatever its kind, which is all a count of lines needs. s is not empty.
struct Skimmer {
  const char* name;
  std::size_t step;
  std::size_t (*skim)(const char* p, std::size_t pos, std::size_t end, std::string_view s,
                      std::uint64_t& marks);
};

// The loops this processor can run, widest first; none where there is no vector code.
std::span<const Skimmer> skimmers();

}  // namespace platform
