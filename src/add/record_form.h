// The catalogue record that quernix-add proposes for an image: its full name, its file name
// and its raw CRC, three lines in the catalogue's own form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace add {

// Three lines of the catalogue: the names in code page 1250, the raw CRC in its shortest
// decimal form, which is the text a scan looks for.
struct Record {
  std::string full_name;
  std::string file_name;
  std::string raw_crc;
};

// The bare name without its last extension; a name without a dot is its own full name.
std::string_view full_name_of(std::string_view bare_name);

// The record of an image whose bare name (UTF-8, as Linux names are) is `bare_name`, or in
// `reason` why it cannot be written into the catalogue: a line that the lookup would read
// otherwise than it was meant (a line end, a Ctrl-Z) or that code page 1250 cannot hold.
bool form_record(std::string_view bare_name, std::int32_t raw_crc, Record& record,
                 std::string& reason);

}  // namespace add
