// `quernix-add --into LIBRARY` within one run: the library opened, what a killed run left
// settled, each new image given its place, its copy made before the append, and named (its
// original removed) after it. Without --into every call does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "add/output.h"
#include "add/plan.h"
#include "platform/console.h"

namespace add {

class LibraryRun {
 public:
  // What cannot be completed is said on `console`'s standard error.
  explicit LibraryRun(platform::Console& console);
  LibraryRun(const LibraryRun&) = delete;
  LibraryRun& operator=(const LibraryRun&) = delete;
  ~LibraryRun();

  // `into` empty: no library. False with the reason when the library cannot be opened.
  bool open(const std::string& into, std::string& refusal);
  bool wanted() const { return wanted_; }

  // Settles what killed runs left (a dry run only says it); the lines for standard output
  // are kept for the report, those for standard error are written at once. True when nothing
  // was left in a state this run cannot settle.
  bool settle(const std::string& catalogue,
              const std::function<bool(std::string_view raw_crc)>& in_catalogue, bool apply,
              Names names);
  const std::string& settled() const { return settled_; }

  // Each new image's place in the library; a name taken leaves it out.
  void place(Plan& plan, const std::vector<CheckedImage>& images) const;

  // Before the append: a copy of each new image in the library under a hidden name, and the
  // journal; an image that cannot be placed is left out. False with the reason when the
  // journal cannot be written (then nothing is placed).
  bool stage(Plan& plan, const std::vector<CheckedImage>& images, const std::string& catalogue,
             std::string& reason);

  // After the append (or the failure to append): each copy named and its original removed,
  // or every copy removed again. False when an image could not be completed; the reason is
  // written to standard error.
  bool appended(bool records_flushed, Names names);

 private:
  // The library folder and the images staged in it, as the system holds them.
  struct Parts;

  void tell(const std::string& line);

  platform::Console& console_;
  bool wanted_ = false;
  std::unique_ptr<Parts> parts_;
  std::string settled_;
};

}  // namespace add
