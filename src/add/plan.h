// What quernix-add does with each image, decided before anything is written: a new record, an
// image the catalogue already knows, a duplicate of an image that gets the record, or an image
// left out with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "add/record_form.h"
#include "platform/platform.h"

namespace add {

// An image as the walk and the check gave it: its raw CRC, or why it has none.
struct CheckedImage {
  std::string path;
  std::optional<std::int32_t> raw_crc;
  std::string reason;
  std::optional<platform::FileState> state =
      std::nullopt;  // of the file checked, where the system says it
};

// The catalogue's first record that carries a raw CRC.
struct KnownRecord {
  std::string full_name;  // code page 1250
  std::size_t line = 0;   // its first line, counted from 1
};

// The first record of the catalogue whose raw CRC line is the text, if any.
using Lookup = std::function<std::optional<KnownRecord>(std::string_view raw_crc)>;

enum class Verdict { New, Known, Duplicate, LeftOut };

struct Entry {
  std::string path;
  Verdict verdict = Verdict::LeftOut;
  Record record;           // New
  KnownRecord known;       // Known
  std::string first_path;  // Duplicate: the image that gets the record
  std::string reason;      // LeftOut
  std::string into;        // New, with a library: the image's path there
};

struct Counts {
  std::size_t images = 0;
  std::size_t added = 0;
  std::size_t known = 0;
  std::size_t duplicates = 0;
  std::size_t left_out = 0;
};

struct Plan {
  std::vector<Entry> entries;  // in the images' order
  Counts counts;
  bool has_records() const { return counts.added > 0; }
};

// The bare name of an image: its path after the last separator.
std::string_view bare_name_of(std::string_view path);

// Decides for every image: the catalogue's record first; else, among the images of one raw CRC
// whose names the catalogue can hold, the plainest (the shortest bare name, then byte order)
// gets the new record and the others are its duplicates; else each is left out with its reason.
Plan make_plan(const std::vector<CheckedImage>& images, const Lookup& known);

// The bytes that append the plan's new records to `catalogue`: a line end first where its last
// line has none, then three lines a record, all in the line end of its first line.
std::string appended_bytes(const Plan& plan, std::string_view catalogue);

}  // namespace add
