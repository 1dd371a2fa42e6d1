// What the quernix-torol suites share: the program, the folder most cases start from, and a
// folder on another file system.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {

// Exchanges two names (files or folders) for as long as it lives, as anyone who may write their
// folder can: renameat2(RENAME_EXCHANGE), so that both names exist at every moment.
class Swapper {
 public:
  Swapper(std::filesystem::path a, std::filesystem::path b)
      : a_(std::move(a)), b_(std::move(b)), thread_([this] {
          while (!stop_) ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
        }) {}
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::filesystem::path a_;
  std::filesystem::path b_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

inline const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", "384"};
inline const fixtures::Record kOther{"M\xE1sik", "OTHER.CAS", "7"};
// 145 bytes; game_image() has 272.
inline std::string other_image() { return fixtures::cas_image(1, 17, "\x07"); }

inline constexpr std::string_view kBatch = "DEL \"GAME.CAS\"\r\nDEL \"OTHER.CAS\"\r\n";

// quernix-torol as the suite runs it: the Windows build when the suite runs the Windows programs.
inline bool torol_on_windows() { return windows_companion(torol_command()); }

// A line end of a Windows program is CR LF: each is checked to be that and read as LF, so that
// the expected texts are written once for both systems.
inline std::string as_lf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a lone LF at " << i << " of " << text;
      if (!out.empty() && out.back() == '\r') out.pop_back();
    }
    out.push_back(text[i]);
  }
  return out;
}

inline Outcome torol(const Sandbox& box, const std::vector<std::string>& args,
                     RunOptions options = {}) {
  options.command = torol_command();
  options.capture = "torol";
  Outcome outcome = run(box, args, "", options);
  if (torol_on_windows()) {
    outcome.out = as_lf(outcome.out);
    outcome.err = as_lf(outcome.err);
  }
  return outcome;
}

// A report whose every `/` parts a path, as the Windows build writes it there: with `\`.
inline std::string system_paths(std::string text) {
  if (torol_on_windows()) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// `folder` and `name` joined as quernix-torol's report joins them on its system.
inline std::string in_folder(std::string folder, const std::string& name) {
  const char separator = torol_on_windows() ? '\\' : '/';
  if (!folder.ends_with('/') && !folder.ends_with(separator)) folder.push_back(separator);
  return folder + name;
}

// quernix-torol and the scan built for different systems: the batch of the one is not the
// other's.
inline bool mixed_run() { return windows_program() != torol_on_windows(); }
// Under Wine a Linux program's rename or exchange is not held off by the sharing of a Windows
// program's handle: the races are shown for Windows by a Windows program (tests/win32/).
inline constexpr std::string_view kLinuxRenames =
    "a rename from the Linux side is not held off by Wine's sharing";
inline constexpr std::string_view kMixed =
    "quernix-torol and the scan are built for different systems";

// The catalogue and the two images it names.
inline void make_folder(const Sandbox& box) {
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("OTHER.CAS", other_image());
}

// A CAS image whose bytes are also a catalogue that names it: its data holds a record whose
// raw CRC line is the sum of that very data (the padding of the first line makes it meet).
inline std::string image_that_catalogues_itself(const std::string& name) {
  for (int tries = 0; tries < 100'000; ++tries) {
    const int crc = 500 + tries % 2000;
    const std::string pad(static_cast<std::size_t>(tries / 2000), ' ');
    const std::string data = pad + "\r\n" + name + "\r\n" + std::to_string(crc) + "\r\n";
    const std::size_t size = fixtures::kCasHeaderSize + data.size();
    const std::string image = fixtures::cas_image(
        static_cast<std::uint16_t>(size / 128), static_cast<std::uint16_t>(size % 128), data, 'x');
    if (fixtures::raw_crc(image) == crc) return image;
  }
  return {};
}

// A fresh folder in /dev/shm when that is another file system than the sandbox's, removed
// with what it holds.
class OtherFileSystem {
 public:
  explicit OtherFileSystem(const Sandbox& box) {
    struct stat here;
    struct stat shm;
    if (::stat(box.work().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
      return;
    }
    std::string pattern = "/dev/shm/quernix-torol-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  OtherFileSystem(const OtherFileSystem&) = delete;
  OtherFileSystem& operator=(const OtherFileSystem&) = delete;
  ~OtherFileSystem() {
    std::error_code ignored;
    if (folder_) std::filesystem::remove_all(*folder_, ignored);
  }
  // Empty where there is no such folder.
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  static constexpr std::string_view kMissing =
      "no /dev/shm on a file system other than the temporary directory's";

 private:
  std::optional<std::filesystem::path> folder_;
};

}  // namespace e2e
