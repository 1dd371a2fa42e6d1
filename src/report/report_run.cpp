/*
 * Carries out a whole report. run() parses the words, answers help and version, loads the
 * catalogue and lets the collection walk call a Reporter for what it finds. The Reporter turns
 * each image into a Result, and emit() counts it and has the writer append it to a buffer that
 * flush() sends to standard output. When hashes are wanted, results wait in HashedImages first and
 * come out in walk order. Unmatched records can be listed only after the walk, when the marks are
 * complete, and finish() comes last. A failed write is remembered and stops further results.
 */
#include "report/report_run.h"

#include <unordered_map>

#include "collection/catalogue_read.h"
#include "collection/collection.h"
#include "companion/exit_status.h"
#include "companion/messages.h"
#include "core/catalogue_index.h"
#include "core/name_match.h"
#include "core/visible_text.h"
#include "report/dat_format.h"
#include "report/field_text.h"
#include "report/formats.h"
#include "report/hashes.h"
#include "report/identify.h"
#include "report/options.h"
#include "report/progress.h"
#include "report/summary.h"

#ifndef QUERNIX_VERSION
#error "QUERNIX_VERSION is set by the build, from the project version"
#endif

namespace report {
namespace {

constexpr std::size_t kImageBuffer = 1 << 16;
constexpr std::size_t kFlushAt = 1 << 16;

using companion::code;
using companion::ExitStatus;

// A name the user gave, for standard error: its control bytes written out, so that it cannot
// move the cursor or start a line of its own.
std::string shown(std::string_view name) { return core::visible(name, core::Visible::Person); }

// The results as they come: written on, counted, and the catalogue's records marked as matched.
class Reporter final : public collection::Visitor {
 public:
  // The index and the console are kept by reference and must outlive the Reporter. The index must
  // also be filled already, since matched_ gets one flag for each of its records here.
  Reporter(const Options& options, const core::CatalogueIndex& index, platform::Console& console)
      : index_(index),
        console_(console),
        writer_(options.format == Format::Dat
                    ? make_dat_writer({options.paths, options.catalogue, dat_version_today()})
                    : make_writer(options.format,
                                  console.utf8_locale() ? Charset::Utf8 : Charset::Cp852,
                                  options.hashes)),
        hashes_(options.hashes == Hashes::On ? std::make_unique<HashedImages>() : nullptr),
        progress_(console.error_is_terminal(),
                  [&console](const std::string& text) { console.write_err(text); }),
        matched_(index.size(), false),
        buffer_(kImageBuffer) {
    writer_->begin(out_);
  }

  void image(collection::Image& image) override {
    // After a failed write the walk still calls in, but no further image is checked.
    if (failed_) return;
    Result r;
    r.path = image.path;
    // Without an open file the size stays empty, which later tells that no check took place.
    if (!image.file) {
      r.status = Status::Unreadable;
      r.reason = image.reason;
    } else {
      r.size = image.size;
      const core::ImageVerdict verdict =
          hashes_ ? hashes_->check(std::move(image.file), image.size, buffer_)
                  : check(std::move(image.file), image.size, buffer_);
      r.status = status_of(verdict.status);
      // The check itself knows nothing of the catalogue: Unknown means that it got a raw CRC to
      // search for, and look_up() may raise the status to Identified. Other verdicts carry their
      // reason instead.
      if (verdict.status == core::ImageStatus::Unknown) {
        look_up(verdict.raw_crc, r);
      } else {
        r.reason = verdict.reason;
      }
    }
    if (hashes_) {
      // Read before the call below, because r is moved from there.
      const bool checked = r.size.has_value();
      hashes_->add(std::move(r), checked);
      hand_on_hashed(HashedImages::Until::Ready);
    } else {
      emit(r);
    }
    // The count is of results already emitted, so with hashes it can trail the images walked.
    progress_.tick(tally_.images);
  }

  void missing(const std::string& path, const std::string& reason) override {
    if (failed_) return;
    // Results still waiting for digests go out first, so that the message follows the results of
    // the images before it. The wipe is needed as well, because flush() skips its own when the
    // buffer is empty.
    hand_on_hashed(HashedImages::Until::All);
    flush();
    progress_.wipe();
    console_.write_err(kSay.line(shown(path) + ": does not exist (" + reason + ")"));
    missing_path_ = true;
  }

  // The records no image matched, in catalogue order.
  void unmatched_records() {
    // Puts the last image rows ahead of the record rows.
    hand_on_hashed(HashedImages::Until::All);
    for (core::CatalogueIndex::Index i = 0; i < index_.size() && !failed_; ++i) {
      if (matched_[i]) continue;
      const core::IndexedRecord record = index_.record(i);
      Result r;
      switch (index_.reach(i)) {
        case core::RecordReach::Findable:
          r.status = Status::Missing;
          break;
        case core::RecordReach::Shadowed:
          r.status = Status::Shadowed;
          break;
        case core::RecordReach::NeverFound:
          r.status = Status::NeverFound;
          break;
      }
      r.raw_crc = core::raw_crc_value(record.raw_crc);
      r.full_name = std::string(record.full_name);
      r.file_name = std::string(record.file_name);
      r.line = record.line;
      emit(r);
    }
  }

  // Ends the report; the exit status.
  int finish(bool records_listed) {
    // Without --missing, this is where the last waiting results are handed on; the writer may end
    // the report only after them.
    hand_on_hashed(HashedImages::Until::All);
    if (!failed_) writer_->end(out_);
    flush();
    progress_.wipe();
    // The report is the user's account of the collection: losing it is no success.
    if (failed_) {
      console_.write_err(kSay.line("standard output: " + failure_));
      return code(ExitStatus::SomeLeft);
    }
    // The summary goes to standard error, so standard output holds nothing but the report.
    console_.write_err(summary(tally_, records_listed, kLineEnd));
    // A PATH that does not exist outweighs a tally in which every image was identified.
    if (missing_path_) return code(ExitStatus::SomeLeft);
    return code(tally_.status());
  }

 private:
  void look_up(std::int32_t raw_crc, Result& r) {
    r.raw_crc = raw_crc;
    const std::string text = std::to_string(raw_crc);
    // An image whose raw CRC an earlier one has is named with the first of them.
    const auto [first, fresh] = first_path_.try_emplace(raw_crc, *r.path);
    // Set before the catalogue search, so unknown images are marked too. If a.cas, b.cas and c.cas
    // share a raw CRC, b.cas and c.cas both name a.cas, as try_emplace keeps the first path.
    if (!fresh) r.duplicate_of = first->second;
    const std::optional<core::CatalogueIndex::Index> found = index_.find(text);
    if (!found) return;
    r.status = Status::Identified;
    // Only the record found is marked. Others with the same raw CRC stay unmarked and are listed
    // by unmatched_records().
    matched_[*found] = true;
    const core::IndexedRecord record = index_.record(*found);
    r.full_name = std::string(record.full_name);
    r.file_name = std::string(record.file_name);
    r.line = record.line;
    const std::string_view bare = collection::bare_name(*r.path);
    // One agreeing name among the records of this raw CRC is enough: an image named like the
    // second record agrees, although the result shows the names of the first.
    bool agrees = false;
    for (std::optional<core::CatalogueIndex::Index> i = found; i && !agrees;
         i = index_.next_same(*i)) {
      agrees = core::names_agree(bare, index_.record(*i).file_name);
    }
    r.name_agrees = agrees;
  }

  // The results whose digests are there, in the order of the walk (--hashes, --dat).
  void hand_on_hashed(HashedImages::Until until) {
    if (hashes_) hashes_->hand_on(until, [this](const Result& r) { emit(r); });
  }

  void emit(const Result& r) {
    tally_.add(r);
    writer_->row(r, out_);
    if (out_.size() >= kFlushAt) flush();
  }

  void flush() {
    // Once a write has failed, nothing more is sent.
    if (out_.empty() || failed_) return;
    progress_.wipe();
    if (!console_.write_out(out_, failure_)) failed_ = true;
    // Emptied after a failure too, so the text of a lost report does not pile up.
    out_.clear();
  }

  const core::CatalogueIndex& index_;
  platform::Console& console_;
  std::unique_ptr<Writer> writer_;
  // Null when no hashes are wanted; image() and hand_on_hashed() choose their way by that.
  std::unique_ptr<HashedImages> hashes_;  // --hashes, --dat
  Progress progress_;
  std::vector<bool> matched_;
  core::ByteFile buffer_;
  std::unordered_map<std::int32_t, std::string> first_path_;
  Tally tally_;
  std::string out_;
  std::string failure_;
  // Never reset: one failed write decides the exit status.
  bool failed_ = false;
  bool missing_path_ = false;
};

int usage_error(platform::Console& console, const std::string& why) {
  console.write_err(kSay.usage_error(why));
  return code(ExitStatus::Refused);
}

int say(platform::Console& console, std::string_view text) {
  std::string reason;
  return console.write_out(companion::lines_for_people(text), reason) ? code(ExitStatus::AllWell)
                                                                      : code(ExitStatus::Refused);
}

}  // namespace

int run(const std::vector<std::string>& words, platform::Walk& walk, platform::Console& console) {
  Options options;
  if (const companion::Outcome parsed = parse_options(words, options); !parsed) {
    return usage_error(console, parsed.reason());
  }
  // Help and version are answered before the catalogue is opened, so they work without one.
  if (options.ask == companion::Ask::Help) {
    return say(console, std::string(kUsage) + std::string(kHelp));
  }
  if (options.ask == companion::Ask::Version) {
    return say(console, "quernix-report " QUERNIX_VERSION "\n");
  }

  // The catalogue is read once, whole, before the first result.
  core::CatalogueIndex index;
  if (std::string refusal;
      collection::take_catalogue(walk, options.catalogue, collection::Reading::Whole, index,
                                 refusal) != collection::CatalogueTaken::Read) {
    console.write_err(kSay.line(refusal));
    return code(ExitStatus::Refused);
  }

  // Built only after the catalogue is read, and destroyed before the index it refers to.
  Reporter reporter(options, index, console);
  collection::walk(walk, options.paths, options.recursion, reporter);
  if (options.missing) reporter.unmatched_records();
  return reporter.finish(options.missing);
}

}  // namespace report
