// One file reached twice by the PATHs of a companion program: it is one image, met under the
// path that reached it first. Every case has the catalogue with GAME.CAS's record, GAME.CAS
// and new.cas (an image the catalogue lacks) in the current folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/fixtures.h"

namespace e2e {

struct SameFileCase {
  std::string label;
  std::function<void(const Sandbox&)> setup;  // beyond the catalogue, GAME.CAS and new.cas
  std::vector<std::string> args;
  std::string game;                  // the path under which GAME.CAS's file is met
  std::optional<std::string> fresh;  // the path of new.cas, when the PATHs reach it
};

inline void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.label; }

inline const fixtures::Record kSameFileGame{"Game", "GAME.CAS", "384"};

inline void same_file_collection(const Sandbox& box) {
  box.write("quernixa.txt", fixtures::catalogue({kSameFileGame}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("new.cas", fixtures::cas_image(1, 17, "\x07"));
}

inline std::vector<SameFileCase> same_file_cases() {
  namespace fs = std::filesystem;
  const auto nothing = [](const Sandbox&) {};
  const auto symbolic = [](const Sandbox& box) {
    fs::create_symlink("GAME.CAS", box.work() / "link.cas");
  };
  const auto hard = [](const Sandbox& box) {
    fs::create_hard_link(box.work() / "GAME.CAS", box.work() / "HARD.CAS");
  };
  return {
      {"TwoPaths", nothing, {"GAME.CAS", "GAME.CAS"}, "GAME.CAS", {}},
      {"TwoSpellings", nothing, {"GAME.CAS", "./GAME.CAS"}, "GAME.CAS", {}},
      {"PathThenItsFolder", nothing, {"GAME.CAS", "."}, "GAME.CAS", "./new.cas"},
      {"FolderThenAPathInIt", nothing, {".", "GAME.CAS"}, "./GAME.CAS", "./new.cas"},
      {"FolderTwice", nothing, {".", "."}, "./GAME.CAS", "./new.cas"},
      {"LinkGivenAsPath", symbolic, {"link.cas", "GAME.CAS"}, "link.cas", {}},
      {"PathThenALinkToIt", symbolic, {"GAME.CAS", "link.cas", "new.cas"}, "GAME.CAS", "new.cas"},
      // The same inode is one file, whichever of its names: the first in byte order.
      {"HardLinksInAFolder", hard, {}, "GAME.CAS", "new.cas"},
      {"HardLinkGivenFirst", hard, {"HARD.CAS", "."}, "HARD.CAS", "./new.cas"},
  };
}

}  // namespace e2e
