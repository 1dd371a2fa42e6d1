// quernix-torol's report and the end of its run, alike on every system: the report is what tells
// the user which files went, so one that could not be written never ends the run as if all went
// well, and a run cut short says where.
#pragma once

#include <functional>
#include <string>

#include "companion/exit_status.h"
#include "torol/torol_run.h"

namespace torol {

class Report {
 public:
  // `say` writes one line of the report (without its line end), false when the stream took
  // less; `err` one line of standard error, its text after the program's name; `paths`: the run
  // is on PATHs, not on the batch.
  Report(std::function<bool(const std::string&)> say, std::function<void(const std::string&)> err,
         bool paths)
      : say_(std::move(say)), err_(std::move(err)), paths_(paths) {}

  void line(const std::string& text) { reported_ = say_(text) && reported_; }
  void error(const std::string& text) { err_(text); }
  // The rest of the batch or of the PATHs is not acted on, for `why`.
  void cut_short(const std::string& why);
  // Runs `work`; a failure on the way (out of memory included) cuts the run short.
  void guard(const std::function<void()>& work);
  // The summary, and the exit status of the run; `missed`: a PATH did not exist.
  companion::ExitStatus end(const Runner& runner, bool missed);

 private:
  std::function<bool(const std::string&)> say_;
  std::function<void(const std::string&)> err_;
  bool paths_;
  bool reported_ = true;
  bool read_through_ = true;
};

}  // namespace torol
