#include "torol/torol_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "core/batch_line.h"
#include "core/catalogue.h"
#include "system/posix/platform_posix.h"
#include "torol/torol_shown.h"

namespace torol {
namespace {

platform::FileIdentity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// What the name of a batch line alone tells: done when it may be looked at.
Outcome name_look(const std::string& name) {
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    return Outcome::failed("not a bare name of this folder");
  }
  if (name == core::kBatchName) return Outcome::failed("the batch itself");
  if (name == core::kCatalogueName) return Outcome::failed("the catalogue");
  return {};
}

// What lstat tells before the file is opened; done when it may be checked.
Outcome first_look(const Target& target, struct stat& st) {
  if (::fstatat(target.folder, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Outcome::failed(errno == ENOENT
                               ? "no such file"
                               : "cannot be looked at (" + std::string(std::strerror(errno)) + ")");
  }
  if (S_ISLNK(st.st_mode)) return Outcome::failed("a symbolic link");
  switch (platform::posix::unfit_to_act_on(st)) {
    case platform::posix::Unfit::NotRegular:
      return Outcome::failed("not a regular file");  // a FIFO or device is never opened
    case platform::posix::Unfit::HardLinks:
      return Outcome::failed("has " + std::to_string(st.st_nlink) + " hard links");
    case platform::posix::Unfit::ReadOnly:
      return Outcome::failed("read-only (no write permission bit)");
    case platform::posix::Unfit::None:
      break;
  }
  return {};
}

// The catalogue's file, whatever name leads to it: quernixa.txt may be a link to an image.
bool is_the_catalogue(const platform::FileIdentity& id) {
  struct stat st;
  return ::stat(std::string(core::kCatalogueName).c_str(), &st) == 0 && identity_of(st) == id;
}

std::string joined(std::string folder, const std::string& name) {
  if (!folder.ends_with('/')) folder.push_back('/');
  return folder + name;
}

}  // namespace

Runner::Runner(platform::System& system, Mode mode, Match match, std::string folder_name,
               const Destination* folder, platform::FileIdentity batch, CatalogueSource catalogue)
    : system_(system),
      recheck_(system_, std::move(catalogue)),
      mode_(mode),
      match_(match),
      folder_name_(std::move(folder_name)),
      folder_(folder),
      actor_(std::make_unique<Actor>(folder)),
      batch_(batch) {}

void Runner::enter_folder(int folder, std::string absolute) {
  actor_.reset();  // its private directory goes while its folder is still open
  acted_in_.reset(folder);
  absolute_ = std::move(absolute);
  actor_ = std::make_unique<Actor>(folder_, acted_in_.get());
}

std::string Runner::left_alone(const std::string& at, const std::string* name,
                               const std::string& why) {
  ++left_;
  return at + (name != nullptr ? shown(*name) + ": " : "") + "left alone: " + why;
}

std::string Runner::line(const BatchLine& line) noexcept {
  ++lines_;
  const std::string at = "line " + std::to_string(line.number) + ": ";
  const std::string* name = line.name ? &*line.name : nullptr;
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
  return act_on(Target{AT_FDCWD, name, name}, at);
}

std::string Runner::act_on(const Target& target, const std::string& at) {
  struct stat st = {};
  Identified checked;
  std::string identity;
  std::string done;
  Outcome outcome = may_act_on(target, st, checked, identity);
  if (outcome) outcome = act(target.name, checked, done);
  if (outcome) {
    if (library_ != nullptr) library_->gone(checked.id);
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    ++acted_;
    bytes_ += size;
    return at + shown(target.path) + ": " + done + " (" + std::to_string(size) + " bytes), " +
           identity;
  }
  return left_alone(at, &target.path, outcome.reason());
}

Outcome Runner::may_act_on(const Target& target, struct stat& st, Identified& checked,
                           std::string& identity) {
  if (Outcome looked = first_look(target, st); !looked) return looked;
  if (identity_of(st) == batch_) return Outcome::failed("the batch's own file");
  // Opened by its path, then known by its inode: a folder swapped on the way shows here, and the
  // act takes the entry from the folder held open.
  if (Outcome identified = recheck_.check(target.path, target.name, checked); !identified)
    return identified;
  if (checked.id != identity_of(st)) return Outcome::failed("replaced while it was checked");
  // Not ever the catalogue's own file, though the checked file be the image it names.
  if (checked.id == batch_) return Outcome::failed("the batch's own file");
  if (is_the_catalogue(checked.id)) return Outcome::failed("the catalogue's own file");
  if (library_ != nullptr) return weigh_copy(st, checked, identity);
  return weigh_name(checked, identity);
}

Outcome Runner::weigh_copy(const struct stat& st, Identified& checked, std::string& identity) {
  std::string copy;
  if (Outcome kept = library_->copy_of(*checked.file, checked.id, checked.raw_crc,
                                       static_cast<std::uint64_t>(st.st_size), copy);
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
  if (match_ == Match::RawCrc) {
    identity = "by raw CRC alone: " + other;
    return {};
  }
  std::string reason = "raw CRC found, but " + other;
  if (mode_ == Mode::DryRun) reason += "; --by-crc would delete it";
  return Outcome::failed(reason);
}

Outcome Runner::act(const std::string& name, Identified& checked, std::string& done) {
  switch (mode_) {
    case Mode::DryRun:
      done = "would delete";
      return {};
    case Mode::Apply:
      done = "deleted";
      return actor_->delete_checked(name, checked.id);
    case Mode::Move:
      if (!folder_->free(name)) return Outcome::failed("the name is taken in the folder");
      done = "moved to " + shown(joined(folder_name_, name));
      return actor_->move_checked(name, *checked.file, checked.id);
    case Mode::Trash: {
      std::string where;
      Outcome put =
          trash_->put(*actor_, absolute_ ? &*absolute_ : nullptr, name, checked.id, where);
      if (put) done = "put in the trash as " + shown(where);
      return put;
    }
  }
  return Outcome::failed({});
}

std::string Runner::summary() const {
  const char* verb = mode_ == Mode::Apply   ? " deleted"
                     : mode_ == Mode::Move  ? " moved"
                     : mode_ == Mode::Trash ? " put in the trash"
                                            : " would be deleted";
  const char* counted =
      images_ ? (lines_ == 1 ? " image: " : " images: ") : (lines_ == 1 ? " line: " : " lines: ");
  return std::to_string(lines_) + counted + std::to_string(acted_) + verb + " (" +
         std::to_string(bytes_) + " bytes), " + std::to_string(left_) + " left alone";
}

}  // namespace torol
