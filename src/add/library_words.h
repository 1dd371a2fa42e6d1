// The words of what the next `quernix-add --into` run settles of a killed run's leftovers, the
// same on every system: the report's lines, and the problems for standard error.
#pragma once

#include <cstddef>
#include <string>

#include "add/library_leftovers.h"
#include "add/output.h"

namespace add {

class LeftoverWords {
 public:
  LeftoverWords(Settle settle, Names names, Leftovers& out)
      : settle_(settle), names_(names), out_(out) {}

  // A private folder `folder` without a complete journal, holding `count` files.
  void copies_only(const std::string& folder, std::size_t count) const;
  // An image of the journal, completed into `into` or taken back.
  void entry(const std::string& original, bool appended, const std::string& into) const;
  // A private folder `folder` left for another catalogue.
  void for_another_catalogue(const std::string& folder, const std::string& catalogue) const;
  // What could not be settled of the image `original`.
  void problem(const std::string& original, const std::string& problem) const;

 private:
  // Both may hold names from outside.
  void say(const std::string& path, const std::string& what) const;

  Settle settle_;
  Names names_;
  Leftovers& out_;
};

}  // namespace add
