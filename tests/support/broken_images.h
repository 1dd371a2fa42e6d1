// The table of broken images that every program is tried on, and what each makes of them:
// quernix's lines and fatal stop, and the status and reason words that the companion programs
// give (quernix-report in its fields, quernix-torol and quernix-add beside a file left alone or
// out). Written out from the formats and the manuals, never taken from the programs.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

struct BrokenImage {
  std::string label;
  std::string bytes;
  // quernix, for an image named `name`: what follows the name line, and the fatal stop that
  // ends the run there (0: none, the closing lines follow).
  std::string check_body;
  int stop = 0;
  // The companions' verdict.
  std::string status;
  std::string reason;
};

// Its label, for the test's name.
void PrintTo(const BrokenImage& image, std::ostream* os);

// Every broken image, as quernix shows one named `name` (its skip messages carry the name).
std::vector<BrokenImage> broken_images(std::string_view name);

}  // namespace fixtures
