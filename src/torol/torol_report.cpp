/*
 * Boils a run down to its exit status: a report line that was not written and a run cut short each
 * clear a flag that is never set again, and the end reads both.
 */
#include "torol/torol_report.h"

#include <exception>
#include <new>

namespace torol {

void Report::cut_short(const std::string& why) {
  read_through_ = false;
  err_(paths_ ? "the rest of the PATHs is not acted on (" + why + ")"
              : "torol.bat: the rest is not read (" + why + ")");
}

void Report::guard(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    cut_short("out of memory");
  } catch (const std::exception& failure) {
    cut_short(failure.what());
  }
}

companion::ExitStatus Report::end(const Runner& runner, bool missed) {
  try {
    // The summary is a report line too, so it goes out before `reported_` is read.
    line(runner.summary());
  } catch (const std::exception&) {
    reported_ = false;  // what was done is done: no status 2 now
  }
  if (!reported_) {
    err_("standard output: the report could not be written");
    return companion::ExitStatus::SomeLeft;
  }
  return runner.all_acted() && read_through_ && !missed ? companion::ExitStatus::AllWell
                                                        : companion::ExitStatus::SomeLeft;
}

}  // namespace torol
