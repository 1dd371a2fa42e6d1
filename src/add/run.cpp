#include "add/run.h"

#include <unistd.h>

#include <string>

#include "add/catalogue_file.h"
#include "add/catalogue_shape.h"
#include "add/images.h"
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
  // The index reads the very bytes read under the lock, where they lie: the index and the
  // append see the same catalogue, held once.
  core::CatalogueIndex index;
  if (const platform::IoResult error = index.index(catalogue.bytes()); error != 0) {
    return refuse(options.catalogue, std::string(platform::ioerror::cause(error)));
  }
  if (const std::string problem = shape_problem(catalogue.bytes(), index.line_count());
      !problem.empty()) {
    return refuse(options.catalogue, problem);
  }
  const Plan plan = make_plan(images, [&index](std::string_view raw_crc) {
    std::optional<KnownRecord> known;
    if (const auto i = index.find(raw_crc)) {
      const core::IndexedRecord record = index.record(*i);
      known = KnownRecord{std::string(record.full_name), static_cast<std::size_t>(record.line)};
    }
    return known;
  });
  if (plan.has_records() && !catalogue.unwritable().empty()) {
    return refuse(options.catalogue, catalogue.unwritable());
  }

  Outcome outcome = options.apply ? Outcome::Added : Outcome::DryRun;
  std::string failure;
  if (options.apply && plan.has_records()) {
    switch (catalogue.append(appended_bytes(plan, catalogue.bytes()), why)) {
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

  ExitStatus status = plan.counts.left_out > 0 ? ExitStatus::SomeLeft : ExitStatus::AllWell;
  if (outcome == Outcome::NotAdded) {
    put(STDERR_FILENO, kSay.line(options.catalogue + ": " + failure + "; cut back, nothing added"));
    status = ExitStatus::SomeLeft;
  }
  // The report is the user's account of what was added: losing it is no success.
  if (!put(STDOUT_FILENO, report(plan, outcome, names))) {
    put(STDERR_FILENO, kSay.line("standard output: the report could not be written"));
    status = ExitStatus::SomeLeft;
  }
  return status;
}

}  // namespace add
