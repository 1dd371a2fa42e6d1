// quernix-torol on PATHs instead of the batch: the images of the collection walk that
// quernix-report uses (collection/collection.h), each checked and acted on exactly as a line of
// the batch is, in the folder where it lies.
//
// Each folder is held open while its images are acted on, and the act goes through a private
// directory made in that folder, so that no name of it is ever acted on. What an interrupted run
// left in a folder is restored (or, in a dry run, reported) before its images are met: a folder
// as the walk lists it, the folder of any other PATH before that PATH is looked at. A link is
// never followed to a file, also when a PATH names it; quernix-torol's own private directories
// are not walked into.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collection/collection.h"
#include "platform/walk.h"
#include "torol/torol_acting_posix.h"
#include "torol/torol_leftovers.h"
#include "torol/torol_met.h"
#include "torol/torol_run.h"

namespace torol {

class PathRun {
 public:
  // Acts through `runner`, in the folders that `acting` enters; the report's lines go to
  // `report`, the lines of a PATH that does not exist to `missing`.
  PathRun(platform::Walk& walk, Runner& runner, Acting::State& acting, Leftovers leftovers,
          ReportLine report, ReportLine missing);

  // Walks `paths` whole first, so that no file moved or restored on the way is met twice, then
  // acts on each image in the walk's order.
  void run(const std::vector<std::string>& paths, collection::Recursion recursion);

  // True when a PATH did not exist.
  bool missed() const { return missed_; }

 private:
  class Walker;

  // Restores what an interrupted run left in the folder `folder` (shown as `shown`), once a
  // run: false when it was done before or the folder cannot be opened.
  bool restore_once(int folder, const std::string& shown);
  bool restore_once(const std::string& path, const std::string& shown);
  // Makes the folder of `path` the runner's; false with the reason when it cannot be opened.
  bool enter_folder_of(const std::string& path, std::string& why);
  void act(const Met& met);

  platform::Walk& walk_;
  Runner& runner_;
  Acting::State& acting_;
  Leftovers leftovers_;
  ReportLine report_;
  ReportLine missing_;
  bool missed_ = false;
  std::string entered_;  // the folder entered last, as its images' paths spell it
  bool entered_any_ = false;
  std::set<std::pair<std::uint64_t, std::uint64_t>> restored_;  // device and inode of folders
};

}  // namespace torol
