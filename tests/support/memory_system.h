// An in-memory platform::System for tests and fuzzers: files, standard streams and the
// directory listing are all held in memory, so the routines can be driven without a disk.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/codepage.h"
#include "core/wildcard.h"
#include "platform/ioerror.h"
#include "platform/platform.h"
#include "support/memory_file.h"

namespace testing_support {

// The names of the files, in their sorted order, that match a pattern.
class MapSearch final : public platform::Search {
 public:
  // `failure`, when set: the status the search fails with, after the number of entries given.
  MapSearch(const std::map<std::string, std::string>& files, std::string pattern,
            std::optional<std::pair<std::size_t, std::uint16_t>> failure = {},
            const std::map<std::string, std::string>* lookalikes = nullptr)
      : files_(files),
        pattern_(std::move(pattern)),
        next_(files.begin()),
        failure_(failure),
        lookalikes_(lookalikes) {}

  std::uint16_t next(platform::SEARCHREC& rec) override {
    if (failure_ && delivered_ == failure_->first) return failure_->second;
    for (; next_ != files_.end(); ++next_) {
      if (core::wildcard::matches(pattern_, next_->first)) {
        rec.NAME = (next_++)->first;
        const auto lookalike = lookalikes_ ? lookalikes_->find(rec.NAME) : files_.end();
        rec.lookalike = lookalikes_ && lookalike != lookalikes_->end();
        rec.true_name = rec.lookalike ? lookalike->second : std::string();
        ++delivered_;
        return 0;
      }
    }
    return platform::ioerror::kSearchNoMoreFiles;
  }

 private:
  const std::map<std::string, std::string>& files_;
  std::string pattern_;
  std::map<std::string, std::string>::const_iterator next_;
  std::optional<std::pair<std::size_t, std::uint16_t>> failure_;
  const std::map<std::string, std::string>* lookalikes_;
  std::size_t delivered_ = 0;
};

class MemorySystem final : public platform::System {
 public:
  std::vector<std::string> args;
  std::map<std::string, std::string> files;  // what the program may open, by name
  // The listed names that are only look-alikes of the entries' own names, with those (UTF-8).
  std::map<std::string, std::string> lookalikes;
  std::string input;  // standard input
  // How standard output and standard error show what is written: a console of characters
  // takes UTF-8, and its ANSI code page is 1250 here.
  platform::Shows output_shows_as = platform::Shows::Bytes;
  platform::Shows error_shows_as = platform::Shows::Bytes;
  bool error_terminal = false;  // standard error is a terminal

  std::vector<std::size_t> cut;  // the positions in `args` of those cut to 255 bytes
  std::vector<std::string> arguments() override { return args; }
  std::vector<std::size_t> cut_arguments() override { return cut; }

  platform::File& standard_input() override {
    if (!stdin_) {
      stdin_ = std::make_unique<MemoryFile>(input);
      stdin_->read_error = input_error;
    }
    return *stdin_;
  }
  platform::File& standard_output() override { return stdout_; }
  // Standard output itself, to make its writes fail (`fail_at`, `fail_with`, `fail_keeps`).
  MemoryFile& output_file() { return stdout_; }

  // Every write statement on standard output, and all of it.
  const std::vector<std::string>& output_writes() const { return stdout_.log->writes; }
  std::string output() const { return stdout_.log->written(); }
  // What was written to a file the program created.
  std::string created(const std::string& name) const {
    const auto it = created_.find(name);
    return it == created_.end() ? std::string() : it->second->written();
  }
  std::string error;  // standard error
  // The names of the files the program created, and of the existing files it wrote to.
  std::vector<std::string> written_names() const {
    std::vector<std::string> names;
    for (const auto& [name, log] : created_) names.push_back(name);
    for (const auto& [name, log] : opened_) {
      if (!log->writes.empty()) names.push_back(name);
    }
    return names;
  }

  platform::IoResult open(const std::string& name, platform::OpenFor role,
                          std::unique_ptr<platform::File>& file) override {
    file.reset();
    if (const auto it = refused_opens.find(name); it != refused_opens.end()) return it->second;
    if (role == platform::OpenFor::Batch) {
      auto created = std::make_unique<MemoryFile>();
      created->fail_at = created_fail_at;
      created->fail_keeps = created_fail_keeps;
      created_[name] = created->log;
      file = std::move(created);
      return 0;
    }
    const auto it = files.find(name);
    if (it == files.end()) return platform::ioerror::kFileNotFound;
    auto existing = std::make_unique<MemoryFile>(it->second, chunk);
    existing->can_reread = rereadable;
    const Stamp& stamp = stamp_of(name);
    existing->file_state = platform::FileState{
        {1, stamp.number}, it->second.size(), stamp.modified_ns, stamp.changed_ns};
    existing->clock_ns = clock_ns;
    opened_.emplace_back(name, existing->log);
    file = std::move(existing);
    return 0;
  }

  std::uint16_t find_first(const std::string& pattern, std::int32_t,
                           platform::SEARCHREC& rec) override {
    rec.FINDHANDLE = std::make_unique<MapSearch>(files, pattern, search_failure, &lookalikes);
    return find_next(rec);
  }

  // A name is its own batch form unless `batch_forms` gives another one, or none.
  bool batch_name(std::string_view name, std::string& out) override {
    const auto it = batch_forms.find(std::string(name));
    if (it == batch_forms.end()) {
      out.assign(name);
      return true;
    }
    if (!it->second) return false;
    out = *it->second;
    return true;
  }
  std::map<std::string, std::optional<std::string>> batch_forms;

  bool write_error_line(std::string_view line) noexcept override {
    error.append(line);
    return true;
  }

  platform::Shows output_shows() const noexcept override { return output_shows_as; }
  platform::Shows error_shows() const noexcept override { return error_shows_as; }
  std::string ansi_as_utf8(std::string_view bytes) override {
    std::string out;
    core::append_cp1250_as_utf8(out, bytes);
    return out;
  }
  bool error_is_terminal() const noexcept override { return error_terminal; }

  // Every search fails, after this many entries, with this status; none when unset.
  std::optional<std::pair<std::size_t, std::uint16_t>> search_failure;
  // The names whose open fails, with the error number it fails with.
  std::map<std::string, platform::IoResult> refused_opens;
  // The error number every read of standard input fails with; 0 for none.
  platform::IoResult input_error = 0;
  // The most bytes that one read of a file delivers: small values cross every boundary.
  std::size_t chunk = 1 << 20;
  // false: the files read as pipes do, once only.
  bool rereadable = true;
  // The write of a created file that fails, counted from 1 (0 for none), and how many of its
  // bytes reach the file.
  int created_fail_at = 0;
  std::size_t created_fail_keeps = 0;

  // The clock that stamps the files' times, and the steps in which a file system keeps them.
  // Each open tells the state of the file: a number that only replace() changes, its size,
  // and the time of its last change, which is the clock's at change() and replace(), and at
  // the first open after `files` was changed directly. Both start at 0, so every file counts as
  // just changed until the clock is advanced.
  std::int64_t clock_ns = 0;
  std::int64_t granularity_ns = 1;
  void advance(std::int64_t ns) { clock_ns += ns; }
  // Writes `name` in place (an append, an edit, a cut): the same file, with new times.
  void change(const std::string& name, std::string contents) {
    files[name] = std::move(contents);
    stamp_of(name);
  }
  // Puts a new file in place of `name`, as a rename over it does.
  void replace(const std::string& name, std::string contents) {
    stamps_.erase(name);
    change(name, std::move(contents));
  }
  // A write whose times show nothing (one within the file system's step of the last): no
  // reader can tell it, so no reader may trust times that recent.
  void change_unseen(const std::string& name, std::string contents) {
    Stamp& stamp = stamp_of(name);
    files[name] = contents;
    stamp.contents = std::move(contents);
  }
  // All bytes read from the files the program opened.
  std::uint64_t bytes_read() const {
    std::uint64_t sum = 0;
    for (const auto& [name, log] : opened_) sum += log->bytes_read;
    return sum;
  }

 private:
  std::unique_ptr<MemoryFile> stdin_;
  MemoryFile stdout_;
  std::map<std::string, std::shared_ptr<FileLog>> created_;
  std::vector<std::pair<std::string, std::shared_ptr<FileLog>>> opened_;

  struct Stamp {
    std::string contents;  // as last stamped: other contents are a change
    std::uint64_t number = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
  };
  // The stamp of `name`, new where its contents have changed since.
  Stamp& stamp_of(const std::string& name) {
    const std::string& contents = files[name];
    auto [it, fresh] = stamps_.try_emplace(name);
    Stamp& stamp = it->second;
    if (fresh) stamp.number = next_number_++;
    if (fresh || stamp.contents != contents) {
      const std::int64_t step = std::max<std::int64_t>(granularity_ns, 1);
      stamp.contents = contents;
      stamp.modified_ns = stamp.changed_ns = clock_ns - clock_ns % step;
    }
    return stamp;
  }
  std::map<std::string, Stamp> stamps_;
  std::uint64_t next_number_ = 1;
};

}  // namespace testing_support
