// The run frame: the opening of the streams, the choice of mode, query mode and the closing.
#include <stdexcept>

#include "core/batch_line.h"
#include "core/codepage.h"
#include "core/visible_text.h"
#include "platform/ioerror.h"
#include "quernix/options.h"
#include "quernix/quernix.h"
#include "system/fatal.h"

namespace quernix {
namespace {

// Large reads keep the system calls few; lines and images may be of any length.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

constexpr std::string_view kStandardOutput = "standard output";
constexpr std::string_view kStandardInput = "standard input";

}  // namespace

Quernix::Quernix(platform::System& system)
    : F(kReadBlock),
      FF(kReadBlock),
      system_(system),
      input_(kReadBlock),
      output_shows_(system.output_shows()),
      error_shows_(system.error_shows()) {}

void Quernix::compose(std::string& into, std::initializer_list<Piece> values,
                      platform::Shows shows) {
  for (const Piece& value : values) {
    if (shows == platform::Shows::Bytes) {
      into.append(value.bytes);
      continue;
    }
    switch (value.source) {
      case Source::Own:
        core::append_cp852_as_utf8(into, value.bytes);
        break;
      case Source::Outside:
        // A UTF-8 terminal's names are bytes, as the folder holds them.
        if (shows == platform::Shows::Utf8) {
          into.append(value.bytes);
        } else {
          into += system_.ansi_as_utf8(value.bytes);
        }
        break;
      case Source::Catalogue:
        core::append_visible_catalogue(into, value.catalogue_line, core::Visible::Person);
        break;
      case Source::Utf8:
        into.append(value.bytes);
        break;
    }
  }
}

void Quernix::WRITE(std::initializer_list<Piece> values) {
  statement_.clear();
  compose(statement_, values, output_shows_);
  platform::IOCHECK(system_.standard_output().write(statement_), kStandardOutput);
}

void Quernix::WRITELN(std::initializer_list<Piece> values) {
  statement_.clear();
  compose(statement_, values, output_shows_);
  statement_.append("\r\n");
  platform::IOCHECK(system_.standard_output().write(statement_), kStandardOutput);
}

void Quernix::error_line(std::initializer_list<Piece> values) {
  std::string line;
  compose(line, values, error_shows_);
  line.append("\r\n");
  (void)system_.write_error_line(line);
}

void Quernix::OPENBATCH() {
  std::unique_ptr<platform::File> file;
  platform::IOCHECK(system_.open(std::string(core::kBatchName), platform::OpenFor::Batch, file),
                    core::kBatchName);
  FT.attach(std::move(file));
  platform::set_fault_hook(
      [](void* batch) noexcept {
        static_cast<platform::BufferedOut*>(batch)->write_finished_lines();
      },
      &FT);
}

void Quernix::QUERY() {
  WRITE({own("Keresett CRC: ")});
  input_.attach(system_.standard_input());
  platform::IOCHECK(input_.read_line(S), kStandardInput);
  INF = S;
  FINDCRC();
  WRITE({own("ENTER")});
  platform::IOCHECK(input_.skip_line(), kStandardInput);
}

void Quernix::CLOSEALL() {
  WRITELN({});
  WRITELN({own("QUERNIX Ready...")});
  platform::set_fault_hook(nullptr, nullptr);
  platform::IOCHECK(FT.close(), core::kBatchName);
}

int Quernix::RUN() {
  platform::stop_when_memory_runs_out();
  const auto report = [this](const platform::FatalStop& stop) {
    platform::FatalStop shown = stop;
    if (error_shows_ == platform::Shows::Characters) {
      // The file it names came as a name does, in the ANSI code page. Memory may be gone: the
      // name then stays as it is.
      try {
        shown.set_subject(system_.ansi_as_utf8(stop.subject_view()));
      } catch (const std::exception&) {
      }
    }
    platform::write_report(system_, shown);
    FT.write_finished_lines();
    platform::set_fault_hook(nullptr, nullptr);
    return static_cast<int>(stop.number);
  };
  try {
    const std::vector<std::string> arguments = system_.arguments();
    // A cut argument is used as it is cut, as it always was; but a person is told.
    for (const std::size_t k : system_.cut_arguments()) {
      error_line({as_is(cut_line(arguments.at(k)))});
    }
    const Request request = read_command_line(arguments);
    // These ask about the program, or are mistakes: no batch is made and no catalogue read.
    switch (request.kind) {
      case Request::Kind::Help:
        HELP();
        return 0;
      case Request::Kind::Version:
        VERSION();
        return 0;
      case Request::Kind::Mistake:
        error_line({as_is(mistake_line(request.offending))});
        return platform::ioerror::kUsageError;
      case Request::Kind::Query:
      case Request::Kind::Scan:
        break;
    }
    OPENBATCH();
    FCRC = 0;
    if (request.kind == Request::Kind::Query) {
      QUERY();
    } else {
      // Each argument is a pattern, as a shell that expands `*.cas` hands them over.
      const std::vector<std::string>& patterns = request.patterns;
      for (std::size_t k = 0; k < patterns.size(); ++k) {
        more_patterns_ = k + 1 < patterns.size();
        SCAN(patterns[k]);
      }
    }
    CLOSEALL();
    return 0;
  } catch (const platform::FatalStop& stop) {
    return report(stop);
  } catch (const platform::OutOfMemory& oom) {
    return report(oom.stop);
  } catch (const std::bad_alloc&) {
    // A text too long to be held at all, or memory refused without the new-handler.
    return report(platform::make_stop(platform::ioerror::kOutOfMemory, nullptr));
  } catch (const std::length_error&) {
    return report(platform::make_stop(platform::ioerror::kOutOfMemory, nullptr));
  }
}

}  // namespace quernix
