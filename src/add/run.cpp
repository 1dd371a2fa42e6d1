#include "add/run.h"

#include <exception>
#include <string>

#include "add/append_account.h"
#include "add/catalogue_file.h"
#include "add/catalogue_shape.h"
#include "add/images.h"
#include "add/library_run.h"
#include "add/plan.h"
#include "core/catalogue_index.h"
#include "platform/ioerror.h"

namespace add {
namespace {

// How often a run starts again on a catalogue that another program created meanwhile: once it
// exists nobody creates it again, so more than one is a folder where it keeps being removed.
constexpr int kAttempts = 4;

// Formed beforehand: it is said before the report, also when no memory is left for that.
constexpr std::string_view kKeepsNoCopy =
    "quernix-add: the catalogue keeps no copy of the images it records: keep them, or add them "
    "with --into LIBRARY";

// Standard output gets the report's lines in the system's line ends.
bool put_out(platform::Console& console, std::string_view text) {
  std::string reason;
  return console.write_out(companion::lines_for_people(text), reason);
}

ExitStatus refuse(platform::Console& console, const std::string& catalogue,
                  const std::string& why) {
  console.write_err(kSay.line(catalogue + ": " + why + "; nothing written"));
  return ExitStatus::Refused;
}

void tell(platform::Console& console, const std::string& catalogue, const std::string& what) {
  console.write_err(kSay.line(catalogue + ": " + what));
}

// The report, and the sizes after an append. Once records are appended, a failure to make or
// write the report says first what was appended.
ExitStatus finish(platform::Console& console, const Plan& plan, Outcome outcome, Names names,
                  const std::optional<AppendAccount>& account, ExitStatus status,
                  const std::string& settled) {
  std::string text;
  try {
    text = settled + report(plan, outcome, names);
    if (account) text.append(account->sizes_line);
    text = companion::lines_for_people(text);
  } catch (const std::exception& error) {
    if (!account) throw;
    console.write_err(
        kSay.line(account->appended + "; the report could not be made (" + error.what() + ")"));
    return ExitStatus::SomeLeft;
  }
  // The report is the user's account of what was added: losing it is no success.
  if (std::string reason; !console.write_out(text, reason)) {
    console.write_err(kSay.line((account ? account->appended + "; " : std::string()) +
                                "standard output: the report could not be written"));
    return ExitStatus::SomeLeft;
  }
  return status;
}

}  // namespace

ExitStatus run(const Options& options, platform::Walk& system, platform::Console& console) {
  const Names names = console.utf8_locale() ? Names::Utf8 : Names::Bytes;
  const std::vector<CheckedImage> images =
      check_images(system, options.paths,
                   options.recursive ? collection::Recursion::On : collection::Recursion::Off);
  const std::string& name = options.catalogue;

  LibraryRun library(console);
  if (std::string why; !library.open(options.into, why)) {
    return refuse(console, options.into, why);
  }
  bool whole = true;  // false once something of the library is left unsettled
  // The report, after what a killed run left; without a library, the word that the catalogue
  // keeps no copy of the images.
  const auto done = [&](const Plan& plan, Outcome outcome,
                        const std::optional<AppendAccount>& account, ExitStatus status) {
    if (!library.wanted() && plan.has_records() && outcome != Outcome::NotAdded) {
      console.write_err(kKeepsNoCopy);
      console.write_err(companion::kLineEnd);
    }
    return finish(console, plan, outcome, names, account, whole ? status : ExitStatus::SomeLeft,
                  library.settled());
  };
  // A refusal after what a killed run left was settled still says what was settled.
  const auto refuse_settled = [&library, &console](const std::string& what,
                                                   const std::string& why) {
    put_out(console, library.settled());
    return refuse(console, what, why);
  };

  for (int attempt = 1;; ++attempt) {
    // From here to the append the catalogue is held: read, checked and grown as one.
    CatalogueFile catalogue;
    std::string why;
    if (!catalogue.open(name, options.apply ? Access::Append : Access::Check, why)) {
      return refuse(console, name, why);
    }
    if (!catalogue.notice().empty()) tell(console, name, catalogue.notice());
    // The index reads the very bytes read under the lock, where they lie: the index and the
    // append see the same catalogue, held once.
    core::CatalogueIndex index;
    if (const platform::IoResult error = index.index(catalogue.bytes()); error != 0) {
      return refuse(console, name, std::string(platform::ioerror::cause(error)));
    }
    if (const std::string problem = shape_problem(catalogue.bytes(), index.line_count());
        !problem.empty()) {
      return refuse(console, name, problem);
    }
    // What a killed run left is settled under the catalogue's lock, by the records it holds.
    whole =
        library.settle(
            name, [&index](std::string_view raw_crc) { return index.find(raw_crc).has_value(); },
            options.apply, names) &&
        whole;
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
      return refuse_settled(name, catalogue.unwritable());
    }
    if (options.apply && plan.has_records() && !library.stage(plan, images, name, why)) {
      return refuse_settled(options.into, why);
    }
    const ExitStatus status = plan.counts.left_out > 0 ? ExitStatus::SomeLeft : ExitStatus::AllWell;
    if (!options.apply || !plan.has_records()) {
      catalogue.release();
      return done(plan, options.apply ? Outcome::Added : Outcome::DryRun, std::nullopt, status);
    }

    const std::string records = appended_bytes(plan, catalogue.bytes());
    const AppendAccount account = account_of(name, catalogue.exists(), catalogue.size(),
                                             records.size(), plan.counts.added, names);
    const AppendOutcome appended = catalogue.append(records, why);
    // The images reach the library only once their records are flushed (also into a file that
    // the catalogue's name no longer leads to: then the library keeps them all the same).
    whole = library.appended(
                appended == AppendOutcome::Added || appended == AppendOutcome::Elsewhere, names) &&
            whole;
    catalogue.release();  // the lock goes as soon as the catalogue is grown
    switch (appended) {
      case AppendOutcome::Added:
        return done(plan, Outcome::Added, account, status);
      case AppendOutcome::Elsewhere:
        tell(console, name, "its name leads to another file by now: the records went into " + why);
        return done(plan, Outcome::Added, account, ExitStatus::SomeLeft);
      case AppendOutcome::Refused:
        return refuse_settled(name, why);
      case AppendOutcome::Failed:
        tell(console, name, why + "; cut back, nothing added");
        return done(plan, Outcome::NotAdded, std::nullopt, ExitStatus::SomeLeft);
      case AppendOutcome::Raced:
        if (attempt == kAttempts) {
          return refuse_settled(name, "created by other programs again and again");
        }
        tell(console, name, "created by another program meanwhile; read again");
        break;
    }
  }
}

}  // namespace add
