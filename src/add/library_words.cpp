/*
 * Words each leftover as one line: what was or would be done goes through say() into out_.report,
 * while what stays unsettled goes to out_.problems. settle_ changes only the tense, between done
 * and "would be".
 */
#include "add/library_words.h"

namespace add {

void LeftoverWords::copies_only(const std::string& folder, std::size_t count) const {
  say(folder, std::string(settle_ == Settle::Do ? "removed" : "would be removed") +
                  ": what a killed run copied before it appended any record (" +
                  std::to_string(count) + (count == 1 ? " file" : " files") + ")");
}

// With Settle::Do and `appended`, the image a.cas gives `a.cas: completed from a killed run: into
// lib/a.cas`; without `appended`, `into` is ignored.
void LeftoverWords::entry(const std::string& original, bool appended,
                          const std::string& into) const {
  const char* what = appended ? (settle_ == Settle::Do ? "completed" : "would be completed")
                              : (settle_ == Settle::Do ? "taken back" : "would be taken back");
  say(original, std::string(what) + " from a killed run: " +
                    (appended ? "into " + into : std::string("its record was never appended")));
}

void LeftoverWords::for_another_catalogue(const std::string& folder,
                                          const std::string& catalogue) const {
  out_.problems.push_back(shown_path(folder, names_) + ": left by a killed run that added to " +
                          shown_path(catalogue, names_) +
                          "; a run with that catalogue completes it");
}

void LeftoverWords::problem(const std::string& original, const std::string& problem) const {
  out_.problems.push_back(shown_path(original + ": " + problem, names_));
}

void LeftoverWords::say(const std::string& path, const std::string& what) const {
  // The line end is added after shown_path, so that it is not treated as part of the text to be
  // made visible.
  out_.report.append(shown_path(path + ": " + what, names_)).append("\n");
}

}  // namespace add
