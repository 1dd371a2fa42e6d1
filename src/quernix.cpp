// The run frame: the opening of the streams, the choice of mode, query mode and the closing.
#include "quernix.h"

#include <stdexcept>

#include "fatal.h"
#include "ioerror.h"

namespace quernix {
namespace {

// Large reads keep the system calls few; lines and images may be of any length.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;

}  // namespace

Quernix::Quernix(platform::System& system) : FF(kReadBlock), system_(system), input_(kReadBlock) {
  F.buffer.resize(kReadBlock);
}

void Quernix::WRITE(std::initializer_list<std::string_view> values) {
  statement_.clear();
  for (const std::string_view value : values) statement_.append(value);
  platform::IOCHECK(system_.standard_output().write(statement_));
}

void Quernix::WRITELN(std::initializer_list<std::string_view> values) {
  statement_.clear();
  for (const std::string_view value : values) statement_.append(value);
  statement_.append("\r\n");
  platform::IOCHECK(system_.standard_output().write(statement_));
}

void Quernix::OPENBATCH() {
  std::unique_ptr<platform::File> file;
  platform::IOCHECK(system_.open(std::string(kBatchName), platform::Access::Write,
                                 platform::Disposition::CreateAlways, file));
  FT.attach(std::move(file));
  platform::set_fault_hook(
      [](void* batch) noexcept {
        static_cast<textio::BufferedOut*>(batch)->write_finished_lines();
      },
      &FT);
}

void Quernix::QUERY() {
  WRITE({"Keresett CRC: "});
  input_.attach(system_.standard_input());
  platform::IOCHECK(input_.read_line(S));
  INF = S;
  FINDCRC();
  WRITE({"ENTER"});
  platform::IOCHECK(input_.skip_line());
}

void Quernix::CLOSEALL() {
  WRITELN({});
  WRITELN({"QUERNIX Ready..."});
  platform::set_fault_hook(nullptr, nullptr);
  platform::IOCHECK(FT.close());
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
    OPENBATCH();
    FCRC = 0;
    const std::vector<std::string> arguments = system_.arguments();
    if (arguments.empty()) {
      QUERY();
    } else {
      SCAN(arguments.front());
    }
    CLOSEALL();
    return 0;
  } catch (const platform::FatalStop& stop) {
    return report(stop);
  } catch (const platform::OutOfMemory& oom) {
    return report(oom.stop);
  } catch (const std::bad_alloc&) {
    // A text too long to be held at all, or memory refused without the new-handler.
    return report(platform::make_stop(ioerror::kOutOfMemory, nullptr));
  } catch (const std::length_error&) {
    return report(platform::make_stop(ioerror::kOutOfMemory, nullptr));
  }
}

}  // namespace quernix
