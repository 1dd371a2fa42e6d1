// quernix-torol's work on the lines of the batch, in order: the first look at each name, the
// re-check, the act, and the line that tells what happened or why not.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "companion/outcome.h"
#include "platform/platform.h"
#include "torol/torol_act.h"
#include "torol/torol_batch.h"
#include "torol/torol_catalogue.h"
#include "torol/torol_check.h"
#include "torol/torol_library.h"
#include "torol/torol_open.h"
#include "torol/torol_trash.h"

namespace torol {

using companion::Outcome;

// Trash: into the desktop's trash (torol_trash.h) instead of deleting.
enum class Mode { DryRun, Apply, Move, Trash };

// What makes a file the catalogue's: its raw CRC and a record's file name both, or the raw
// CRC alone (--by-crc), which different images share far more often than one would think.
enum class Match { NameAndRawCrc, RawCrc };

class Runner {
 public:
  // `folder` (shown as `folder_name`) is where Mode::Move puts the files; `batch` is the open
  // batch's file; `catalogue` what the raw CRCs are looked up in.
  Runner(platform::System& system, Mode mode, Match match, std::string folder_name,
         const Destination* folder, platform::FileIdentity batch, CatalogueSource catalogue = {});

  // With --keep-in: a file is acted on only while `library` holds a copy of its bytes.
  void keep_in(Library& library) { library_ = &library; }
  // Mode::Trash puts the files there.
  void trash_into(Trash& trash) { trash_ = &trash; }

  // Acts on one line of the batch; the line of output about it, without its line end. Whatever
  // fails on the way leaves that file alone and ends nothing else.
  std::string line(const BatchLine& line) noexcept;

  // The closing line: the counts and bytes.
  std::string summary() const;

  bool all_acted() const { return left_ == 0; }
  // True once a file has been deleted or moved.
  bool changed() const { return mode_ != Mode::DryRun && acted_ > 0; }

 private:
  std::string act_on(const BatchLine& line, const std::string& at);
  // Whether `name` may be acted on: done when it is the file that lstat showed (`st`) and is
  // still identified (`checked`).
  Outcome may_act_on(const std::string& name, struct stat& st, Identified& checked,
                     std::string& identity);
  // Whether the name agrees with the catalogue: done when it may be acted on, with what the
  // report says of the name in `identity`.
  Outcome weigh_name(const Identified& checked, std::string& identity);
  // With a library: done when it holds a copy, with the name's verdict and the copy in
  // `identity`; the name need not agree.
  Outcome weigh_copy(const struct stat& st, Identified& checked, std::string& identity);
  // Deletes or moves the checked file (or, in a dry run, only says so): done with what was done.
  Outcome act(const std::string& name, Identified& checked, std::string& done);

  NoFollowSystem system_;
  Recheck recheck_;
  Mode mode_;
  Match match_;
  std::string folder_name_;
  const Destination* folder_;
  Actor actor_;
  platform::FileIdentity batch_;
  Library* library_ = nullptr;
  Trash* trash_ = nullptr;
  std::map<std::string, std::size_t> handled_;  // name, and the line that named it first
  std::size_t lines_ = 0;
  std::size_t acted_ = 0;
  std::size_t left_ = 0;
  std::uintmax_t bytes_ = 0;
};

}  // namespace torol
