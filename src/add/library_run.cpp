// `quernix-add --into` within one run, on both systems: each system's library, staging and
// leftovers keep the same order and words.
#include "add/library_run.h"

#include <optional>

#include "add/into_step.h"
#include "add/library_leftovers.h"
#include "add/run.h"
#ifdef _WIN32
#include "add/library_staging_win32.h"
#else
#include "add/library_staging.h"
#endif

namespace add {

// `staging` keeps a reference to `library`, so `library` is declared first and is destroyed last.
// The optional stays empty until `stage()` runs with a library wanted; `appended()` takes an empty
// one as nothing to finish.
struct LibraryRun::Parts {
  Library library;
  std::optional<Staging> staging;
};

LibraryRun::LibraryRun(platform::Console& console)
    : console_(console), parts_(std::make_unique<Parts>()) {}

void LibraryRun::tell(const std::string& line) { console_.write_err(kSay.line(line)); }
// Defined here because `Parts` is complete here: the `unique_ptr` could not delete it from the
// header alone.
LibraryRun::~LibraryRun() = default;

bool LibraryRun::open(const std::string& into, std::string& refusal) {
  wanted_ = !into.empty();
  return !wanted_ || parts_->library.open(into, refusal);
}

bool LibraryRun::settle(const std::string& catalogue,
                        const std::function<bool(std::string_view raw_crc)>& in_catalogue,
                        bool apply, Names names) {
  if (!wanted_) return true;
  const Leftovers left = settle_leftovers(parts_->library, catalogue, in_catalogue,
                                          apply ? Settle::Do : Settle::Say, names);
  settled_ += left.report;
  for (const std::string& line : left.problems) tell(line);
  return left.problems.empty();
}

void LibraryRun::place(Plan& plan, const std::vector<CheckedImage>& images) const {
  if (wanted_) place_in_library(plan, images, parts_->library);
}

bool LibraryRun::stage(Plan& plan, const std::vector<CheckedImage>& images,
                       const std::string& catalogue, std::string& reason) {
  if (!wanted_) return true;
  std::optional<Staging>& staging = parts_->staging;
  staging.emplace(parts_->library);
  // One index serves both lists, so `images` must follow the order of `plan.entries`.
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    const Entry& entry = plan.entries[i];
    if (entry.verdict != Verdict::New) continue;
    const std::string name(bare_name_of(entry.path));
    // An image already in the library under its name stays where it is.
    if (parts_->library.look(name, images[i].state) == Library::Name::ThisImage) continue;
    // A copy that fails costs this image and its duplicates, not the run: the loop goes on with
    // the rest.
    if (const companion::Outcome staged = staging->stage(images[i], name, entry.record.raw_crc);
        !staged) {
      leave_out(plan, i, staged.reason());
    }
  }
  // Nothing was copied, so there is nothing a later run would have to settle, and no journal is
  // written.
  if (staging->empty()) return true;
  // The journal must stand before the caller appends records. If it cannot be written, the copies
  // go again and false reports the reason.
  if (const companion::Outcome committed = staging->commit(catalogue); !committed) {
    staging->abandon();
    reason = committed.reason();
    return false;
  }
  return true;
}

bool LibraryRun::appended(bool records_flushed, Names names) {
  std::optional<Staging>& staging = parts_->staging;
  if (!staging) return true;
  if (!records_flushed) {
    staging->abandon();
    return true;
  }
  into_step();
  bool whole = true;
  // `finish()` gives a pair for an image it could not complete; one such pair makes the result
  // false, though the others are done.
  for (const auto& [path, problem] : staging->finish()) {
    std::string line = path;
    line.append(": ").append(problem);
    tell(shown_path(line, names));  // the problem may name files too
    whole = false;
  }
  return whole;
}

}  // namespace add
