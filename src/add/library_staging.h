// How `quernix-add --into` places its images so that nothing is lost however it ends:
//   1. each image, as it was checked, gets a copy under a hidden name in a private directory
//      inside LIBRARY (on one file system a new link of that very inode, else a whole copy,
//      flushed);
//   2. the journal of what was placed is flushed beside them;
//   3. the records are appended and flushed (the catalogue's own step);
//   4. each copy gets its name in LIBRARY, never replacing a file, the library is flushed, and
//      only then is the original removed (if its name still leads to the image checked);
//   5. the journal and the private directory go.
// A run killed before 3 leaves copies whose records are not in the catalogue: the next run
// takes them back. One killed after 3 leaves records whose images are whole in LIBRARY: the
// next run gives them their names and removes the originals (library_leftovers.h).
#pragma once

#include <string>
#include <vector>

#include "add/library.h"
#include "add/library_journal.h"
#include "add/plan.h"
#include "companion/outcome.h"
#include "companion/private_dir.h"

namespace add {

// Step 4 for one image: its copy named in LIBRARY, then its original removed.
Settling complete(const Library& library, const companion::PrivateDir& dir,
                  const JournalEntry& entry);
// A copy whose record never reached the catalogue removed again, while its original is the
// image checked; else the copy is the one left and gets its name.
Settling take_back(const Library& library, const companion::PrivateDir& dir,
                   const JournalEntry& entry);

class Staging {
 public:
  explicit Staging(const Library& library) : library_(library) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging();

  // Step 1 for one image: not done, with the reason, when it cannot be placed.
  companion::Outcome stage(const CheckedImage& image, const std::string& final_name,
                           const std::string& raw_crc);
  bool empty() const { return journal_.entries.empty(); }
  // Step 2.
  companion::Outcome commit(const std::string& catalogue);
  // Nothing was appended: every copy goes again.
  void abandon();
  // Steps 4 and 5: the lines that say which images could not be completed, by path.
  std::vector<std::pair<std::string, std::string>> finish();

 private:
  const Library& library_;
  companion::PrivateDir dir_;
  Journal journal_;
  std::vector<std::string> shown_;  // each entry's path as the run named it
};

}  // namespace add
