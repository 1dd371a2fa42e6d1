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
      utf8_output_(system.output_shows_utf8()) {}

void Quernix::append(const Piece& piece) {
  if (!utf8_output_ || piece.shown == Shown::AsIs) {
    statement_.append(piece.bytes);
  } else if (piece.shown == Shown::Own) {
    core::append_cp852_as_utf8(statement_, piece.bytes);
  } else {
    core::append_visible_catalogue(statement_, piece.catalogue_line, core::Visible::Person);
  }
}

void Quernix::WRITE(std::initializer_list<Piece> values) {
  statement_.clear();
  for (const Piece& value : values) append(value);
  platform::IOCHECK(system_.standard_output().write(statement_), kStandardOutput);
}

void Quernix::WRITELN(std::initializer_list<Piece> values) {
  statement_.clear();
  for (const Piece& value : values) append(value);
  statement_.append("\r\n");
  platform::IOCHECK(system_.standard_output().write(statement_), kStandardOutput);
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
    platform::write_report(system_, stop);
    FT.write_finished_lines();
    platform::set_fault_hook(nullptr, nullptr);
    return static_cast<int>(stop.number);
  };
  try {
    const Request request = read_command_line(system_.arguments());
    // These ask about the program, or are mistakes: no batch is made and no catalogue read.
    switch (request.kind) {
      case Request::Kind::Help:
        HELP();
        return 0;
      case Request::Kind::Version:
        VERSION();
        return 0;
      case Request::Kind::Mistake:
        (void)system_.write_error_line(mistake_line(request.offending));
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
