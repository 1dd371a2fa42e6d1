// The walk's order, naming and refusals, on a file system held in memory.
#include "collection/collection.h"

#include <gtest/gtest.h>

#include <map>

#include "support/memory_file.h"

namespace {

using platform::EntryKind;

// Paths as the walk forms them, each with its kind; a folder's entries are the paths one level
// below it. Listing order is reversed on purpose: the walk must sort.
class MemoryWalk final : public platform::Walk {
 public:
  std::map<std::string, EntryKind> nodes;
  std::map<std::string, std::string> unlistable;  // folder -> reason
  std::vector<std::pair<std::string, platform::Follow>> opened;
  std::map<std::string, std::uint64_t> numbers;  // path -> file number; none: no identity

  platform::PathLook look(const std::string& path) override {
    const auto it = nodes.find(path);
    if (it == nodes.end()) return {platform::PathKind::Missing, "No such file or directory"};
    switch (it->second) {
      case EntryKind::Folder:
        return {platform::PathKind::Folder, {}};
      case EntryKind::Special:
        return {platform::PathKind::Special, {}};
      default:
        return {platform::PathKind::File, {}};
    }
  }
  bool list(const std::string& folder, std::vector<platform::FolderEntry>& entries,
            std::string& reason) override {
    // "./sub" and "sub" are one folder.
    const std::string key = folder.rfind("./", 0) == 0 ? folder.substr(2) : folder;
    if (const auto it = unlistable.find(key); it != unlistable.end()) {
      reason = it->second;
      return false;
    }
    const std::string prefix = key == "." ? "" : key + "/";
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      const std::string& path = it->first;
      if (path == "." || path.rfind(prefix, 0) != 0) continue;
      const std::string rest = path.substr(prefix.size());
      if (rest.empty() || rest.find('/') != std::string::npos) continue;
      entries.push_back({rest, it->second});
    }
    return true;
  }
  platform::OpenedImage open_image(const std::string& path, platform::Follow follow) override {
    opened.emplace_back(path, follow);
    platform::OpenedImage image{std::make_unique<testing_support::MemoryFile>("x"), 1, {}};
    const auto number = numbers.find(path.rfind("./", 0) == 0 ? path.substr(2) : path);
    if (number != numbers.end()) image.identity = platform::FileIdentity{1, number->second};
    return image;
  }
  platform::OpenedText open_text(const std::string&) override { return {nullptr, 0, "none"}; }

  // Patterns as Windows has them: what the system's search gives for each, in its own order.
  bool patterns = false;
  std::map<std::string, std::vector<std::string>> matches;
  std::map<std::string, std::string> unsearchable;  // pattern -> reason
  bool expands_patterns() const override { return patterns; }
  bool search(const std::string& pattern, std::vector<std::string>& names,
              platform::PathLook& failure) override {
    if (const auto it = unsearchable.find(pattern); it != unsearchable.end()) {
      failure = {platform::PathKind::Unreadable, it->second};
      return false;
    }
    const auto it = matches.find(pattern);
    if (it == matches.end()) {
      failure = {platform::PathKind::Missing, "File not found."};
      return false;
    }
    names = it->second;
    return true;
  }
};

class Recorder final : public collection::Visitor {
 public:
  std::vector<std::string> lines;
  void image(collection::Image& image) override {
    lines.push_back(image.path + (image.file ? "" : " (" + image.reason + ")"));
  }
  void missing(const std::string& path, const std::string& reason) override {
    lines.push_back("missing " + path + ": " + reason);
  }
};

std::vector<std::string> walk(MemoryWalk& fs, const std::vector<std::string>& paths,
                              collection::Recursion recursion) {
  Recorder recorder;
  collection::walk(fs, paths, recursion, recorder);
  return recorder.lines;
}

MemoryWalk sample() {
  MemoryWalk fs;
  fs.nodes = {{".", EntryKind::Folder},
              {"b.CAS", EntryKind::File},
              {"B.cas", EntryKind::File},
              {"a.cas", EntryKind::File},
              {"\xC3\xA9.cas", EntryKind::File},
              {"notes.txt", EntryKind::File},
              {".cas", EntryKind::File},
              {"link.cas", EntryKind::Link},
              {"fifo.cas", EntryKind::Special},
              {"sub", EntryKind::Folder},
              {"sub/z.cas", EntryKind::File},
              {"sub/deep", EntryKind::Folder},
              {"sub/deep/y.cas", EntryKind::File},
              {"a.cas.dir", EntryKind::Folder},
              {"a.cas.dir/x.cas", EntryKind::File}};
  return fs;
}

TEST(CollectionWalk, DefaultFolderIsSortedByBytesAndNamedBare) {
  MemoryWalk fs = sample();
  EXPECT_EQ(
      walk(fs, {}, collection::Recursion::Off),
      (std::vector<std::string>{".cas", "B.cas", "a.cas", "b.CAS", "fifo.cas (not a regular file)",
                                "link.cas (a symbolic link)", "\xC3\xA9.cas"}));
  // Entries of a folder are opened without following a link; only files are opened at all.
  ASSERT_EQ(fs.opened.size(), 5U);
  for (const auto& [path, follow] : fs.opened) EXPECT_EQ(follow, platform::Follow::No) << path;
}

TEST(CollectionWalk, RecursionTakesFilesFirstThenSubfoldersDepthFirst) {
  MemoryWalk fs = sample();
  const std::vector<std::string> got = walk(fs, {"sub", "."}, collection::Recursion::On);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "sub/z.cas", "sub/deep/y.cas", "./.cas", "./B.cas", "./a.cas", "./b.CAS",
                     "./fifo.cas (not a regular file)", "./link.cas (a symbolic link)",
                     "./\xC3\xA9.cas", "./a.cas.dir/x.cas", "./sub/z.cas", "./sub/deep/y.cas"}));
}

TEST(CollectionWalk, PathsGivenAreFollowedAndMissingOnesReported) {
  MemoryWalk fs = sample();
  fs.unlistable["sub"] = "Permission denied";
  const std::vector<std::string> got =
      walk(fs, {"notes.txt", "gone.cas", "fifo.cas", "sub"}, collection::Recursion::On);
  EXPECT_EQ(got,
            (std::vector<std::string>{"notes.txt", "missing gone.cas: No such file or directory",
                                      "fifo.cas (not a regular file)", "sub (Permission denied)"}));
  ASSERT_EQ(fs.opened.size(), 1U);
  EXPECT_EQ(fs.opened[0].second, platform::Follow::Yes);
}

// A file is met once, under the path that reached it first, however it is reached again: a
// second PATH, its folder, another name of it. A file the system names no identity for is never
// taken for another.
TEST(CollectionWalk, EachFileOnceUnderTheFirstPathThatReachedIt) {
  MemoryWalk fs;
  fs.nodes = {{".", EntryKind::Folder},      {"a.cas", EntryKind::File},
              {"b.cas", EntryKind::File},    {"x.cas", EntryKind::File},
              {"sub", EntryKind::Folder},    {"sub/c.cas", EntryKind::File},
              {"sub/d.cas", EntryKind::File}};
  fs.numbers = {{"a.cas", 1}, {"b.cas", 1}, {"sub/c.cas", 2}, {"sub/d.cas", 3}};
  const std::vector<std::string> got =
      walk(fs, {"sub/c.cas", "b.cas", ".", "sub", "x.cas", "x.cas"}, collection::Recursion::Off);
  EXPECT_EQ(got, (std::vector<std::string>{"sub/c.cas", "b.cas", "./x.cas", "sub/d.cas", "x.cas",
                                           "x.cas"}));
}

// Where the system expands patterns, each match of one is a PATH as if typed, formed from the
// pattern's folder part as given, in byte order of the names: a file whatever its name, a folder
// walked. A pattern that matches nothing is a missing PATH and the walk goes on.
TEST(CollectionWalk, PatternsExpandIntoPathsInByteOrder) {
  MemoryWalk fs = sample();
  fs.patterns = true;
  fs.matches = {{"?.cas", {"a.cas", "B.cas"}},
                {"sub/*", {"z.cas", "deep"}},
                {"*.txt", {"notes.txt"}},
                {"a*", {"a.cas.dir", "a.cas"}}};
  fs.unsearchable["locked/*.cas"] = "Access denied.";
  fs.numbers = {{"a.cas", 1}, {"B.cas", 2}};
  const std::vector<std::string> got =
      walk(fs, {"?.cas", "nothing*.cas", "sub/*", "*.txt", "locked/*.cas", "a*"},
           collection::Recursion::Off);
  EXPECT_EQ(got,
            (std::vector<std::string>{"B.cas", "a.cas", "missing nothing*.cas: File not found.",
                                      "sub/deep/y.cas", "sub/z.cas", "notes.txt",
                                      "locked/*.cas (Access denied.)", "a.cas.dir/x.cas"}));
  // A match is followed as a given PATH is; a.cas, met again through `a*`, is the image met.
  ASSERT_GE(fs.opened.size(), 2U);
  EXPECT_EQ(fs.opened[0], std::make_pair(std::string("B.cas"), platform::Follow::Yes));
  EXPECT_EQ(fs.opened[1], std::make_pair(std::string("a.cas"), platform::Follow::Yes));
}

// Where the shell expands patterns (Linux), a `*` or `?` is part of a name like any other byte.
TEST(CollectionWalk, WithoutExpansionAPatternIsAName) {
  MemoryWalk fs = sample();
  fs.nodes["*.cas"] = EntryKind::File;
  fs.matches = {{"*.cas", {"a.cas"}}};
  EXPECT_EQ(walk(fs, {"*.cas", "?.cas"}, collection::Recursion::Off),
            (std::vector<std::string>{"*.cas", "missing ?.cas: No such file or directory"}));
}

TEST(CollectionWalk, PatternIsInTheLastPartOnly) {
  EXPECT_TRUE(collection::is_pattern("*.cas"));
  EXPECT_TRUE(collection::is_pattern("sub/BOMB?.CAS"));
  EXPECT_FALSE(collection::is_pattern("s*b/GAME.CAS"));
  EXPECT_FALSE(collection::is_pattern("GAME.CAS"));
}

TEST(CollectionWalk, ImageNamesAndPaths) {
  EXPECT_TRUE(collection::is_image_name("GAME.CaS"));
  EXPECT_TRUE(collection::is_image_name(".cas"));
  EXPECT_FALSE(collection::is_image_name("cas"));
  EXPECT_FALSE(collection::is_image_name("game.cas "));
  EXPECT_FALSE(collection::is_image_name("game.ca\xD3"));
  EXPECT_EQ(collection::path_of("", "a.cas"), "a.cas");
  EXPECT_EQ(collection::path_of("dir", "a.cas"), "dir/a.cas");
  EXPECT_EQ(collection::path_of("dir/", "a.cas"), "dir/a.cas");
  EXPECT_EQ(collection::path_of("/", "a.cas"), "/a.cas");
}

}  // namespace
