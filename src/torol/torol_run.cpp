/*
 * Decides for one file at a time whether it may be acted on, has `Acting` do it, and words the
 * report line. Batch lines and images enter by separate methods but share one path: a first look,
 * the re-check against the catalogue, the weighing of the name or of a library's copy, then the
 * act. A refusal at a step comes back as a failed Outcome, whose reason ends the "left alone"
 * line. The counts kept on the way feed the summary.
 */
#include "torol/torol_run.h"

#include <exception>
#include <new>
#include <utility>

#include "core/batch_line.h"
#include "core/catalogue.h"
#include "torol/torol_shown.h"

namespace torol {
namespace {

// What the name of a batch line alone tells: done when it may be looked at.
Outcome name_look(const std::string& name) {
  if (name.find_first_of(kNotInBareName) != std::string::npos || name == "." || name == "..") {
    return Outcome::failed("not a bare name of this folder");
  }
  // Refuses by spelling alone, before the file is looked at; the identity tests in `may_act_on`
  // catch the same two files under other names.
  if (name == core::kBatchName) return Outcome::failed("the batch itself");
  if (name == core::kCatalogueName) return Outcome::failed("the catalogue");
  return {};
}

std::string joined(std::string folder, const std::string& name) {
  // A separator is added only where none ends the folder: `out` and `out/` both give `out/a.png`
  // on POSIX.
  if (!folder.ends_with('/') && !folder.ends_with(kSeparator)) folder.push_back(kSeparator);
  return folder + name;
}

}  // namespace

Runner::Runner(Acting& acting, Mode mode, Match match, std::string folder_name,
               platform::FileIdentity batch, CatalogueSource catalogue)
    : acting_(acting),
      recheck_(acting.system(), std::move(catalogue)),
      mode_(mode),
      match_(match),
      folder_name_(std::move(folder_name)),
      batch_(batch) {}

std::string Runner::left_alone(const std::string& at, const std::string* name,
                               const std::string& why) {
  // Counting here is what turns `all_acted()` false. `name` is null for a batch line that names no
  // file, and the text then goes without it.
  ++left_;
  return at + (name != nullptr ? shown(*name) + ": " : "") + "left alone: " + why;
}

std::string Runner::line(const BatchLine& line) noexcept {
  ++lines_;
  const std::string at = "line " + std::to_string(line.number) + ": ";
  const std::string* name = line.name ? &*line.name : nullptr;
  // `std::bad_alloc` is itself a `std::exception`, so its handler has to stand first to be
  // reached.
  try {
    return act_on(line, at);
  } catch (const std::bad_alloc&) {
    return left_alone(at, name, "out of memory");
  } catch (const std::exception& error) {
    return left_alone(at, name, shown(error.what()));
  }
}

std::string Runner::image(const Target& target) noexcept {
  ++lines_;
  try {
    return act_on(target, "");
  } catch (const std::bad_alloc&) {
    return left_alone("", &target.path, "out of memory");
  } catch (const std::exception& error) {
    return left_alone("", &target.path, shown(error.what()));
  }
}

std::string Runner::image_left(const std::string& path, const std::string& reason) {
  // Counted like an image that was looked at, so that the summary's total covers it.
  ++lines_;
  return left_alone("", &path, reason);
}

std::string Runner::act_on(const BatchLine& line, const std::string& at) {
  if (!line.name) {
    ++left_;
    return at + "left alone: not a DEL line the scan writes";
  }
  const std::string& name = *line.name;
  if (const auto [earlier, fresh] = handled_.try_emplace(name, line.number); !fresh) {
    ++left_;
    return at + shown(name) + ": left alone: already handled in this batch (line " +
           std::to_string(earlier->second) + ")";
  }
  if (const Outcome named = name_look(name); !named) return left_alone(at, &name, named.reason());
  line_ = line.number;
  return act_on(Target{name, name}, at);
}

std::string Runner::act_on(const Target& target, const std::string& at) {
  Looked looked;
  Identified checked;
  std::string identity;
  std::string done;
  Outcome outcome = may_act_on(target, looked, checked, identity);
  if (outcome) outcome = act(target, checked, done);
  if (outcome) {
    // Reached in a dry run as well, since `act` succeeds there too: a file counted as gone must
    // not be the copy that lets another go.
    if (library_ != nullptr) library_->gone(checked.id);
    const auto size = static_cast<std::uintmax_t>(looked.size);
    ++acted_;
    bytes_ += size;
    // `line_` is still 0 in a run on images alone, so nothing is recorded there and a second hard
    // link is not refused as already handled.
    if (line_ != 0) handled_files_.try_emplace({checked.id.device, checked.id.number}, line_);
    return at + shown(target.path) + ": " + done + " (" + std::to_string(size) + " bytes), " +
           identity;
  }
  return left_alone(at, &target.path, outcome.reason());
}

Outcome Runner::may_act_on(const Target& target, Looked& looked, Identified& checked,
                           std::string& identity) {
  if (Outcome first = acting_.first_look(target, looked); !first) return first;
  // Compares the file and not its name, so a hard link to the batch is refused too.
  if (looked.id == batch_) return Outcome::failed("the batch's own file");
  if (const auto earlier = handled_files_.find({looked.id.device, looked.id.number});
      earlier != handled_files_.end()) {
    return Outcome::failed("already handled in this batch (line " +
                           std::to_string(earlier->second) + ")");
  }
  if (Outcome identified = acting_.recheck(recheck_, target, checked); !identified)
    return identified;
  // The look and the re-check come one after the other, and the name may have come to hold another
  // file between them; the size in `looked` would then describe the wrong one.
  if (checked.id != looked.id) return Outcome::failed("replaced while it was checked");
  // Not ever the catalogue's own file, though the checked file be the image it names.
  if (checked.id == batch_) return Outcome::failed("the batch's own file");
  if (acting_.is_the_catalogue(checked.id)) return Outcome::failed("the catalogue's own file");
  // With a library the copy decides and `match_` is not consulted.
  if (library_ != nullptr) return weigh_copy(looked, checked, identity);
  return weigh_name(checked, identity);
}

Outcome Runner::weigh_copy(const Looked& looked, Identified& checked, std::string& identity) {
  std::string copy;
  if (Outcome kept =
          library_->copy_of(*checked.file, checked.id, checked.raw_crc, looked.size, copy);
      !kept) {
    return kept;
  }
  // Any record with the raw CRC may name it, the first or another.
  identity = checked.named ? "named so in the catalogue"
                           : "the catalogue names it " + shown_catalogue(checked.file_name);
  identity += "; the same bytes in " + shown(copy);
  return {};
}

Outcome Runner::weigh_name(const Identified& checked, std::string& identity) {
  // Any record with the raw CRC may name it, the first or another.
  if (checked.named) {
    identity = "named so in the catalogue";
    return {};
  }
  const std::string other = "the catalogue names it " + shown_catalogue(checked.file_name);
  // Take a file `a.jpg` whose raw CRC the catalogue lists as `b.jpg`: it passes here under
  // `RawCrc`, with both facts in the report, and fails below under `NameAndRawCrc`.
  if (match_ == Match::RawCrc) {
    identity = "by raw CRC alone: " + other;
    return {};
  }
  std::string reason = "raw CRC found, but " + other;
  if (mode_ == Mode::DryRun) reason += "; --by-crc would delete it";
  return Outcome::failed(reason);
}

Outcome Runner::act(const Target& target, Identified& checked, std::string& done) {
  switch (mode_) {
    case Mode::DryRun:
      done = "would delete";
      return {};
    case Mode::Apply:
      // Set before the delete is tried, which does no harm: `act_on` reads `done` only when the
      // act succeeded.
      done = "deleted";
      return acting_.delete_checked(target, checked);
    case Mode::Move:
      done = "moved to " + shown(joined(folder_name_, target.name));
      return acting_.move_checked(target, checked);
    case Mode::Trash: {
      // Unlike the other modes, the final place is known only once the file is in the trash, so
      // `done` is worded afterwards.
      std::string where;
      Outcome put = acting_.trash_checked(target, checked, where);
      if (put) done = "put in the trash as " + shown(where);
      return put;
    }
  }
  // Each mode returns above; a value outside the enum would leave the file alone.
  return Outcome::failed({});
}

std::string Runner::summary() const {
  const char* verb = mode_ == Mode::Apply   ? " deleted"
                     : mode_ == Mode::Move  ? " moved"
                     : mode_ == Mode::Trash ? " put in the trash"
                                            : " would be deleted";
  // Zero takes the plural. Three batch lines with two files deleted read `3 lines: 2 deleted (4096
  // bytes), 1 left alone`.
  const char* counted =
      images_ ? (lines_ == 1 ? " image: " : " images: ") : (lines_ == 1 ? " line: " : " lines: ");
  return std::to_string(lines_) + counted + std::to_string(acted_) + verb + " (" +
         std::to_string(bytes_) + " bytes), " + std::to_string(left_) + " left alone";
}

}  // namespace torol
