// How `quernix-add --into` places its images on Windows, in the order library_staging.h gives
// for Linux, by the handles each image was checked on:
//   1. each image is opened and held (reading and deletion, sharing reading only, no link
//      followed) and, as it was checked, copied whole through that handle into a private folder
//      inside LIBRARY, flushed;
//   2. the journal of what was placed is flushed beside them;
//   3. the records are appended and flushed (the catalogue's own step);
//   4. each copy is renamed by its handle into its name in LIBRARY, never replacing a file, and
//      only then is the original deleted by the handle it was held by all along;
//   5. the journal and the private folder go.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "add/library_journal.h"
#include "add/library_win32.h"
#include "add/plan.h"
#include "companion/outcome.h"
#include "system/win32/held_file_win32.h"

namespace add {

// Step 4 for one image: its copy named in LIBRARY, then its original removed. The run that
// staged it gives the handles it holds; the next run after a kill opens them by their names.
Settling complete(const Library& library, const HeldFolder& dir, const JournalEntry& entry,
                  platform::win32::HeldFile* copy = nullptr,
                  platform::win32::HeldFile* original = nullptr);
// A copy whose record never reached the catalogue removed again, while its original is the
// image checked; else the copy is the one left and gets its name.
Settling take_back(const Library& library, const HeldFolder& dir, const JournalEntry& entry);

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
  // An image held from its copy to its removal, and its copy.
  struct Held {
    std::unique_ptr<platform::win32::HeldFile> original;
    std::unique_ptr<platform::win32::HeldFile> copy;
  };

  // The journal, held from its write to its removal.
  struct JournalFile {
    explicit JournalFile(HANDLE held) : handle(held) {}
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    ~JournalFile() { CloseHandle(handle); }
    HANDLE handle;
  };

  const Library& library_;
  HeldFolder dir_;
  Journal journal_;
  std::vector<Held> held_;
  std::vector<std::string> shown_;  // each entry's path as the run named it
  std::unique_ptr<JournalFile> journal_file_;
};

}  // namespace add
