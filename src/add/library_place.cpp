/*
 * Gives each new image its path in the library, or leaves it out where the name is taken. Both
 * verdicts and counts change in leave_out, so that they stay in step.
 */
#include "add/library_place.h"

#include <functional>
#include <set>

namespace add {

void leave_out(Plan& plan, std::size_t index, const std::string& reason) {
  Entry& entry = plan.entries[index];
  // Only a New entry is changed, so a second call for the same index counts nothing twice.
  if (entry.verdict != Verdict::New) return;
  entry.verdict = Verdict::LeftOut;
  entry.reason = reason;
  entry.into.clear();
  --plan.counts.added;
  ++plan.counts.left_out;
  for (Entry& other : plan.entries) {
    // An image with two duplicates lowers added by 1 and duplicates by 2, and raises left_out by
    // 3.
    if (other.verdict != Verdict::Duplicate || other.first_path != entry.path) continue;
    other.verdict = Verdict::LeftOut;
    other.reason = "the image it duplicates is left out";
    --plan.counts.duplicates;
    ++plan.counts.left_out;
  }
}

void place_in_library(Plan& plan, const std::vector<CheckedImage>& images,
                      const LibraryNames& library) {
  // Names given earlier in this plan, which a look at the disk cannot show yet: the second image
  // of the same bare name is left out.
  std::set<std::string, std::less<>> planned;
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    Entry& entry = plan.entries[i];
    if (entry.verdict != Verdict::New) continue;
    const std::string name(bare_name_of(entry.path));
    const std::string there = library.path_of(name);
    // images must run parallel to plan.entries, as i indexes both. A name that already leads to
    // this very image is not taken.
    if (planned.contains(name) ||
        library.look(name, images[i].state) == LibraryNames::Name::Taken) {
      leave_out(plan, i, "the name is taken in the library");
      continue;
    }
    planned.insert(name);
    entry.into = there;
  }
}

}  // namespace add
