// quernix-torol's work on the lines of the batch, in order: the first look at each name, the
// re-check, the act, and the line that tells what happened or why not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "companion/outcome.h"
#include "platform/platform.h"
#include "torol/torol_acting.h"
#include "torol/torol_batch.h"
#include "torol/torol_catalogue.h"
#include "torol/torol_check.h"
#include "torol/torol_library.h"

namespace torol {

using companion::Outcome;

// Trash: into the desktop's trash (torol_trash.h, POSIX) instead of deleting.
enum class Mode { DryRun, Apply, Move, Trash };

// What makes a file the catalogue's: its raw CRC and a record's file name both, or the raw
// CRC alone (--by-crc), which different images share far more often than one would think.
enum class Match { NameAndRawCrc, RawCrc };

class Runner {
 public:
  // `acting` reaches the files; `folder_name` is where Mode::Move puts them, as the user named
  // it; `batch` is the open batch's file; `catalogue` what the raw CRCs are looked up in.
  Runner(Acting& acting, Mode mode, Match match, std::string folder_name,
         platform::FileIdentity batch, CatalogueSource catalogue = {});

  // With --keep-in: a file is acted on only while `library` holds a copy of its bytes.
  void keep_in(Library& library) { library_ = &library; }

  // Acts on one line of the batch; the line of output about it, without its line end. Whatever
  // fails on the way leaves that file alone and ends nothing else.
  std::string line(const BatchLine& line) noexcept;

  // Acts on one image met on a PATH, in the folder entered last; the line of output about it.
  std::string image(const Target& target) noexcept;
  // An image met on a PATH that is left alone before any look, for `reason`.
  std::string image_left(const std::string& path, const std::string& reason);

  // The closing line: the counts and bytes.
  std::string summary() const;

  // The summary counts images met on PATHs, not lines of the batch.
  void count_images() { images_ = true; }

  bool all_acted() const { return left_ == 0; }
  // True once a file has been deleted or moved.
  bool changed() const { return mode_ != Mode::DryRun && acted_ > 0; }

 private:
  std::string act_on(const BatchLine& line, const std::string& at);
  // The check and the act for one file; the line about it after `at`.
  std::string act_on(const Target& target, const std::string& at);
  // Whether `target` may be acted on: done when it is the file that the first look showed
  // (`looked`) and is still identified (`checked`).
  Outcome may_act_on(const Target& target, Looked& looked, Identified& checked,
                     std::string& identity);
  // Whether the name agrees with the catalogue: done when it may be acted on, with what the
  // report says of the name in `identity`.
  Outcome weigh_name(const Identified& checked, std::string& identity);
  // With a library: done when it holds a copy, with the name's verdict and the copy in
  // `identity`; the name need not agree.
  Outcome weigh_copy(const Looked& looked, Identified& checked, std::string& identity);
  // Deletes or moves the checked file (or, in a dry run, only says so): done with what was done.
  Outcome act(const Target& target, Identified& checked, std::string& done);
  // The line about a file that fails on the way: left alone with what went wrong.
  std::string left_alone(const std::string& at, const std::string* name, const std::string& why);

  Acting& acting_;
  Recheck recheck_;
  Mode mode_;
  Match match_;
  std::string folder_name_;
  platform::FileIdentity batch_;
  Library* library_ = nullptr;
  std::map<std::string, std::size_t> handled_;  // name, and the line that named it first
  // Device and inode (volume and file index) of each file acted on, and its line: on Windows
  // two names that differ in case alone are one file.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> handled_files_;
  std::size_t line_ = 0;  // the batch line handled last
  bool images_ = false;
  std::size_t lines_ = 0;
  std::size_t acted_ = 0;
  std::size_t left_ = 0;
  std::uintmax_t bytes_ = 0;
};

}  // namespace torol
