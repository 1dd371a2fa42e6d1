/*
 * Runs quernix-torol over the PATHs of its command line on POSIX systems. The collection walk goes
 * through Walker, which restores what an interrupted run set aside before a folder is listed, and
 * fills a list of images. Only then is each image acted on, after its folder has been opened and
 * handed to the acting state. The set of folders already restored is shared by both stages, so
 * each folder is restored at most once.
 */
#include "torol/torol_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "system/posix/platform_posix.h"
#include "torol/torol_private_dir.h"
#include "torol/torol_shown.h"

namespace torol {
namespace {

// The folder of a path and its entry's bare name: "." for a bare name, shown as nothing.
struct Split {
  std::string folder;
  std::string shown;
  std::string name;
};

// Cuts at the last slash: a/b.cas gives a and b.cas, /b.cas gives / and b.cas, and b.cas gives "."
// with nothing shown.
Split split(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return {".", "", path};
  const std::string folder = cut == 0 ? "/" : path.substr(0, cut);
  return {folder, folder, path.substr(cut + 1)};
}

// Kind and name must both match, so a plain file with such a name is still listed.
bool is_private_dir(const platform::FolderEntry& entry) {
  return entry.kind == platform::EntryKind::Folder &&
         (private_dir_name(entry.name, kHeldPrefix) || private_dir_name(entry.name, kCopyPrefix));
}

// The folder's path from the root, without links: what the trash records.
std::string absolute_of(const std::string& folder) {
  // Given no buffer, realpath allocates the result, which must be freed with free. An unresolved
  // folder gives an empty string.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

// The walk as quernix-torol sees it: a folder's leftovers restored before it is listed, its own
// private directories left out, and a link never opened, not even one a PATH names.
class PathRun::Walker final : public platform::Walk {
 public:
  Walker(platform::Walk& real, PathRun& run) : real_(real), run_(run) {}

  // A file given may be one that an interrupted run set aside: its folder is restored first.
  platform::PathLook look(const std::string& path) override {
    platform::PathLook first = real_.look(path);
    if (first.kind == platform::PathKind::Folder) return first;
    const Split where = split(path);
    // A second look is worth taking only if the folder was restored just now; otherwise the first
    // answer stands.
    if (!run_.restore_once(where.folder, where.shown)) return first;
    return real_.look(path);
  }
  bool list(const std::string& folder, std::vector<platform::FolderEntry>& entries,
            std::string& reason) override {
    // The result is ignored: the folder is listed whether or not this was its first visit.
    run_.restore_once(folder, folder);
    if (!real_.list(folder, entries, reason)) return false;
    std::erase_if(entries, is_private_dir);
    return true;
  }
  platform::OpenedImage open_image(const std::string& path, platform::Follow follow) override {
    (void)follow;
    return real_.open_image(path, platform::Follow::No);
  }
  platform::OpenedText open_text(const std::string& path) override { return real_.open_text(path); }

 private:
  platform::Walk& real_;
  PathRun& run_;
};

PathRun::PathRun(platform::Walk& walk, Runner& runner, Acting::State& acting, Leftovers leftovers,
                 ReportLine report, ReportLine missing)
    : walk_(walk),
      runner_(runner),
      acting_(acting),
      leftovers_(leftovers),
      report_(std::move(report)),
      missing_(std::move(missing)) {}

void PathRun::run(const std::vector<std::string>& paths, collection::Recursion recursion) {
  runner_.count_images();
  std::vector<Met> met;
  {
    Walker walker(walk_, *this);
    MetCollector collector(met, [this](const std::string& path, const std::string& reason) {
      missed_ = true;
      missing_(shown(path) + ": does not exist (" + reason + ")");
    });
    collection::walk(walker, paths, recursion, collector);
  }
  for (const Met& one : met) act(one);
}

// Every image yields exactly one report line, whether it is left alone or handed to the runner.
void PathRun::act(const Met& met) {
  if (!met.reason.empty()) {
    report_(runner_.image_left(met.path, shown(met.reason)));
    return;
  }
  std::string why;
  if (!enter_folder_of(met.path, why)) {
    report_(runner_.image_left(met.path, why));
    return;
  }
  report_(runner_.image(Target{split(met.path).name, met.path}));
}

bool PathRun::enter_folder_of(const std::string& path, std::string& why) {
  const Split where = split(path);
  // Images of one folder in a row share one opened folder. Paths are compared as text, so another
  // spelling opens it again, which does no harm.
  if (entered_any_ && where.folder == entered_) return true;
  platform::posix::FdGuard fd(
      ::open(where.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    why = "its folder cannot be opened (" + std::string(std::strerror(errno)) + ")";
    // Forgets the folder entered before, so the next image opens its own afresh.
    entered_any_ = false;
    return false;
  }
  restore_once(fd.get(), where.shown);
  // The acting state takes over the descriptor; it must not be closed here.
  acting_.enter_folder(fd.release(), absolute_of(where.folder));
  entered_ = where.folder;
  entered_any_ = true;
  return true;
}

bool PathRun::restore_once(int folder, const std::string& shown) {
  struct stat st;
  // Keyed by device and inode, so two spellings of one folder count once. True means a first
  // visit, even if nothing had to be restored.
  if (::fstat(folder, &st) != 0 || !restored_.emplace(st.st_dev, st.st_ino).second) return false;
  restore_set_aside(leftovers_, report_, folder, shown);
  return true;
}

bool PathRun::restore_once(const std::string& path, const std::string& shown) {
  const platform::posix::FdGuard fd(
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  // A folder that cannot be opened is not marked as restored, so a later visit tries again.
  return fd.get() >= 0 && restore_once(fd.get(), shown);
}

}  // namespace torol
