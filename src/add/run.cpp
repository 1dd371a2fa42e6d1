#include "add/run.h"

#include <unistd.h>

#include <string>

#include "add/catalogue_file.h"
#include "add/catalogue_shape.h"
#include "add/images.h"
#include "add/library_run.h"
#include "add/memory_text.h"
#include "add/plan.h"
#include "core/catalogue_index.h"
#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"

namespace add {
namespace {

bool put(int fd, std::string_view text) { return platform::posix::write_all(fd, text); }

ExitStatus refuse(const std::string& catalogue, const std::string& why) {
  put(STDERR_FILENO, kSay.line(catalogue + ": " + why + "; nothing written"));
  return ExitStatus::Refused;
}

}  // namespace

ExitStatus run(const Options& options, platform::Walk& system, Names names) {
  const std::vector<CheckedImage> images =
      check_images(system, options.paths,
                   options.recursive ? collection::Recursion::On : collection::Recursion::Off);

  // From here to the append the catalogue is held: read, checked and grown as one.
  CatalogueFile catalogue;
  std::string why;
  if (!catalogue.open(options.catalogue, options.apply ? Access::Append : Access::Check, why)) {
    return refuse(options.catalogue, why);
  }
  MemoryText text(catalogue.bytes());
  core::CatalogueIndex index;
  if (const platform::IoResult error = index.read(text); error != 0) {
    return refuse(options.catalogue, std::string(platform::ioerror::cause(error)));
  }
  if (const std::string problem = shape_problem(catalogue.bytes(), index.line_count());
      !problem.empty()) {
    return refuse(options.catalogue, problem);
  }
  LibraryRun library;
  if (!library.open(options.into, why)) return refuse(options.into, why);
  // What a killed run left is settled under the catalogue's lock, by the records it holds.
  bool whole = library.settle(
      options.catalogue,
      [&index](std::string_view raw_crc) { return index.find(raw_crc).has_value(); }, options.apply,
      names);
  Plan plan = make_plan(images, [&index](std::string_view raw_crc) {
    std::optional<KnownRecord> known;
    if (const auto i = index.find(raw_crc)) {
      const core::IndexedRecord record = index.record(*i);
      known = KnownRecord{std::string(record.full_name), static_cast<std::size_t>(record.line)};
    }
    return known;
  });
  library.place(plan, images);
  if (plan.has_records() && !catalogue.unwritable().empty()) {
    return refuse(options.catalogue, catalogue.unwritable());
  }
  if (options.apply && plan.has_records() && !library.stage(plan, images, options.catalogue, why)) {
    return refuse(options.into, why);
  }

  Outcome outcome = options.apply ? Outcome::Added : Outcome::DryRun;
  std::string failure;
  if (options.apply && plan.has_records()) {
    const AppendOutcome appended = catalogue.append(appended_bytes(plan, catalogue.bytes()), why);
    // The images reach the library only once their records are flushed.
    whole = library.appended(appended == AppendOutcome::Added, names) && whole;
    switch (appended) {
      case AppendOutcome::Added:
        break;
      case AppendOutcome::Refused:
        return refuse(options.catalogue, why);
      case AppendOutcome::Failed:
        outcome = Outcome::NotAdded;
        failure = why;
        break;
    }
  }
  catalogue.release();  // the lock goes as soon as the catalogue is grown

  if (!library.wanted() && plan.has_records() && outcome != Outcome::NotAdded) {
    put(STDERR_FILENO, kSay.line("the catalogue keeps no copy of the images it records: keep "
                                 "them, or add them with --into LIBRARY"));
  }

  ExitStatus status =
      plan.counts.left_out > 0 || !whole ? ExitStatus::SomeLeft : ExitStatus::AllWell;
  if (outcome == Outcome::NotAdded) {
    put(STDERR_FILENO, kSay.line(options.catalogue + ": " + failure + "; cut back, nothing added"));
    status = ExitStatus::SomeLeft;
  }
  // The report is the user's account of what was added: losing it is no success.
  if (!put(STDOUT_FILENO, library.settled() + report(plan, outcome, names))) {
    put(STDERR_FILENO, kSay.line("standard output: the report could not be written"));
    status = ExitStatus::SomeLeft;
  }
  return status;
}

}  // namespace add
