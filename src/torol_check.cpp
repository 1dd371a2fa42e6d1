/*
 * Runs the scan's own routines on a single name and hands the caller the very file they examined,
 * still open. QuietSystem owns the candidate and lends the routines a wrapper whose close does
 * nothing, while output goes to a file that swallows it. CHECK computes the raw CRC, FINDCRC looks
 * it up, and only a match passes the open file on. One program object serves every check, so its
 * result fields are reset each time.
 */
#include "torol_check.h"

#include "fatal.h"
#include "ioerror.h"
#include "numtext.h"

namespace torol {
namespace {

// Takes every byte written and gives no input.
class QuietFile final : public platform::File {
 public:
  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    (void)into;
    // Success with no bytes reads as the end of input.
    got = 0;
    return 0;
  }
  platform::IoResult write(std::string_view bytes) override {
    (void)bytes;
    return 0;
  }
  platform::IoResult seek(std::uint32_t position) override {
    (void)position;
    return 0;
  }
  platform::IoResult truncate(std::uint64_t size) noexcept override {
    (void)size;
    return 0;
  }
  platform::IoResult close() override { return 0; }
};

// The candidate as CHECK sees it: its close leaves the file open for the runner.
class Borrowed final : public platform::File {
 public:
  // Holds a reference and owns nothing, so it must not be used after the real file is destroyed.
  explicit Borrowed(platform::File& file) : file_(file) {}
  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    return file_.read(into, got);
  }
  platform::IoResult write(std::string_view bytes) override { return file_.write(bytes); }
  platform::IoResult seek(std::uint32_t position) override { return file_.seek(position); }
  platform::IoResult truncate(std::uint64_t size) noexcept override { return file_.truncate(size); }
  platform::IoResult close() override { return 0; }
  bool rereadable() const override { return file_.rereadable(); }
  bool identity(platform::FileIdentity& id) const override { return file_.identity(id); }

 private:
  platform::File& file_;
};

std::string stop_text(const platform::FatalStop& stop) {
  return "stop " + quernix::numtext::decimal(stop.number);
}

}  // namespace

QuietSystem::QuietSystem(platform::System& real)
    : real_(real), quiet_(std::make_unique<QuietFile>()) {}

QuietSystem::~QuietSystem() = default;

platform::IoResult QuietSystem::open(const std::string& name, platform::OpenFor role,
                                     std::unique_ptr<platform::File>& file) {
  // Only candidates need to outlive their close; files of other roles go straight to the caller.
  if (role != platform::OpenFor::Candidate) return real_.open(name, role, file);
  // A candidate that was not taken is destroyed here, and a Borrowed wrapper made for it must not
  // be used afterwards.
  candidate_.reset();
  file.reset();
  const platform::IoResult result = real_.open(name, role, candidate_);
  if (result == 0) file = std::make_unique<Borrowed>(*candidate_);
  return result;
}

std::uint16_t QuietSystem::find_first(const std::string& pattern, std::int32_t attributes,
                                      platform::SEARCHREC& rec) {
  (void)pattern;
  (void)attributes;
  (void)rec;
  // A search by pattern finds nothing, which confines the routines to the name they are given.
  return platform::ioerror::kSearchNoMoreFiles;
}

bool QuietSystem::write_error_line(std::string_view line) noexcept {
  (void)line;
  // Claims success, so that the dropped line does not look like a failed write.
  return true;
}

// `program_` is built on `system_`, which must therefore stay declared first.
Recheck::Recheck(platform::System& real) : system_(real), program_(system_) {
  // FINDCRC adds a DEL line for what it finds; here that line goes nowhere.
  program_.FT.attach(std::make_unique<QuietFile>());
}

bool Recheck::check(const std::string& name, Identified& out, std::string& reason) {
  quernix::Quernix& q = program_;
  q.INF = name;
  // Results of the previous name must not survive: a stale CRC in FCRC or S3 could make this file
  // look identified.
  q.FCRC = 0;
  q.S3.clear();
  // The scan's candidate open: regular files only, a write bit needed also as root, opened
  // for reading and writing, refused while another program holds a write lock.
  std::unique_ptr<platform::File> candidate;
  if (system_.open(name, platform::OpenFor::Candidate, candidate) != 0) {
    reason =
        "cannot be opened for reading and writing, or another program holds a write lock on it";
    return false;
  }
  try {
    platform::IOCHECK(q.F.attach(std::move(candidate)));
    q.CHECK();
  } catch (const platform::FatalStop& stop) {
    // The same program is used for the next name, so F must let go of this file after a stop.
    q.F.release();
    reason = stop.number == platform::ioerror::kReadPastEnd
                 ? "not identified now: shorter than its header declares"
                 : "not identified now: cannot be read (" + stop_text(stop) + ")";
    return false;
  }
  q.S = quernix::numtext::decimal(q.FCRC);
  // FCRC began at 0, so 0 here stands for no CRC and never reaches the search.
  if (q.S == "0") {
    reason = "not identified now: no raw CRC (not a CAS image, an empty header or no data)";
    return false;
  }
  try {
    q.FINDCRC();
  } catch (const platform::FatalStop& stop) {
    reason = "not identified now: quernixa.txt cannot be read (" + stop_text(stop) + ")";
    return false;
  }
  // S3 was emptied above, so it can equal the CRC's decimal text only if something since then has
  // set it.
  if (q.S3 != q.S) {
    reason = "not identified now: raw CRC " + q.S + " is not in quernixa.txt";
    return false;
  }
  // From here the caller owns the open file, and its identity is asked of that file rather than of
  // the name.
  out.file = system_.take_candidate();
  if (!out.file || !out.file->identity(out.id)) {
    reason = "cannot tell which file was checked";
    return false;
  }
  return true;
}

}  // namespace torol
