// The whole run over an in-memory folder: random names, images and other entries, a catalogue
// with every line-end form, and a random pattern or typed line. Checked against what a plain
// reading of the folder says: the batch is whole DEL lines, each naming an identified,
// batch-safe entry once, in listing order; the exit status is a documented number, the expected
// one, and agrees with the report; nothing but the batch is written.
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch_line.h"
#include "core/wildcard.h"
#include "platform/ioerror.h"
#include "quernix/quernix.h"
#include "reference.h"
#include "support/fixtures.h"
#include "support/memory_system.h"
#include "support/report_texts.h"

namespace {

// Takes the fuzzer's bytes as a sequence of small choices; past the end every choice is 0.
class Choices {
 public:
  explicit Choices(std::string_view bytes) : bytes_(bytes) {}
  std::size_t pick(std::size_t n) {
    if (n <= 1 || pos_ >= bytes_.size()) return 0;
    return static_cast<unsigned char>(bytes_[pos_++]) % n;
  }
  std::string bytes(std::size_t n) {
    std::string out;
    for (; n > 0 && pos_ < bytes_.size(); --n) out.push_back(bytes_[pos_++]);
    return out;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Pieces of names: ordinary ones, the bytes a DEL line must not carry, and the program's files.
constexpr std::string_view kNamePieces[] = {
    "GAME", "a",  ".CAS", ".cas", "%", "%1",   "\"",        "*",
    "?",    "\\", "/",    ":",    "<", ">",    "|",         " ",
    ".",    "\t", "\x01", "\xE9", "&", "^",    "!",         "()",
    "x y",  "..", "ok",   "1",    "_", "\x7F", "torol.bat", "quernixa.txt",
};

std::string make_name(Choices& c) {
  std::string name;
  const std::size_t pieces = 1 + c.pick(4);
  for (std::size_t i = 0; i < pieces; ++i) {
    if (c.pick(8) == 0) {
      name += c.bytes(1 + c.pick(3));
    } else {
      name += kNamePieces[c.pick(std::size(kNamePieces))];
    }
  }
  name.erase(std::min(name.find('\0'), name.size()));  // a name never holds a NUL
  return name.empty() ? "x" : name;
}

// A CAS image that declares its own size, a short or foreign one, or random bytes.
std::string make_content(Choices& c) {
  switch (c.pick(6)) {
    case 0:
      return c.bytes(c.pick(200));
    case 1:
      return std::string(1, '\x11') + c.bytes(c.pick(8));  // cut short: stop 100
    case 2:
      return "\x11" + std::string(4, '\0') + c.bytes(c.pick(8));  // zero header
    default: {
      const std::string data =
          c.bytes(c.pick(40)) + std::string(1, static_cast<char>(1 + c.pick(9)));
      const std::size_t bsize = 144 + data.size();
      std::string image = "\x11";
      image.push_back(static_cast<char>(bsize / 128 >> 8));
      image.push_back(static_cast<char>(bsize / 128 & 0xFF));
      image.push_back(static_cast<char>(bsize % 128 >> 8));
      image.push_back(static_cast<char>(bsize % 128 & 0xFF));
      image.resize(144, static_cast<char>(c.pick(256)));
      return image + data;
    }
  }
}

constexpr std::string_view kLineEnds[] = {"\r\n", "\n", "\r", "\n\r"};

// A catalogue whose raw CRC lines are mostly those of the folder's images.
std::string make_catalogue(Choices& c, const std::vector<std::string>& crcs) {
  std::string text;
  const std::size_t records = c.pick(6);
  for (std::size_t r = 0; r < records; ++r) {
    std::string crc;
    if (!crcs.empty() && c.pick(4) != 0) {
      crc = crcs[c.pick(crcs.size())];
    } else {
      crc = c.bytes(c.pick(4));
    }
    for (const std::string& line : {c.bytes(c.pick(6)), c.bytes(c.pick(6)), crc}) {
      text += line;
      text += kLineEnds[c.pick(std::size(kLineEnds))];
    }
  }
  switch (c.pick(4)) {
    case 0:
      text += "\x1A" + c.bytes(c.pick(8));
      break;
    case 1:
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
      break;
    default:
      break;
  }
  return text;
}

bool documented(int status) {
  static const std::set<int> kNumbers = {
      0,
      platform::ioerror::kFileNotFound,
      platform::ioerror::kPathNotFound,
      platform::ioerror::kTooManyOpenFiles,
      platform::ioerror::kAccessDenied,
      platform::ioerror::kInvalidHandle,
      platform::ioerror::kReadPastEnd,
      platform::ioerror::kWriteFailure,
      platform::ioerror::kDivisionByZero,
      platform::ioerror::kStackOverflow,
      platform::ioerror::kOutOfMemory,
      platform::ioerror::kAccessViolation,
  };
  return kNumbers.contains(status) || (status >= platform::ioerror::kWriteProtected &&
                                       status <= platform::ioerror::kGeneralFailure);
}

// The names the batch's DEL lines give, with each %% read back as %; nothing when the batch
// is not whole DEL lines.
std::optional<std::vector<std::string>> del_names(std::string_view batch) {
  std::vector<std::string> names;
  while (!batch.empty()) {
    const std::size_t end = batch.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = batch.substr(0, end);
    batch.remove_prefix(end + 2);
    if (!line.starts_with("DEL \"") || !line.ends_with('"') || line.size() < 6) {
      return std::nullopt;
    }
    const std::string_view quoted = line.substr(5, line.size() - 6);
    std::string name;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      if (quoted[i] == '%') {
        if (i + 1 >= quoted.size() || quoted[i + 1] != '%') return std::nullopt;
        ++i;
      }
      name.push_back(quoted[i]);
    }
    names.push_back(name);
  }
  return names;
}

struct Expected {
  std::vector<std::string> del;  // the names, in order
  int status = 0;
};

// One lookup of `s` for the entry or typed text `name`: false when the run stops (no
// catalogue). A found name gets its line when it is safe and the platform has a form for it.
bool lookup(const testing_support::MemorySystem& system,
            const std::optional<std::string>& catalogue, const std::string& s,
            const std::string& name, Expected& e) {
  if (!catalogue) {
    e.status = platform::ioerror::kFileNotFound;
    return false;
  }
  if (reference::lookup(*catalogue, s).found && reference::batch_safe(name) &&
      !system.batch_forms.contains(name)) {
    e.del.push_back(name);
  }
  return true;
}

Expected expect_scan(const testing_support::MemorySystem& system,
                     const std::optional<std::string>& catalogue, const std::string& pattern) {
  Expected e;
  for (const auto& [name, content] : system.files) {
    if (!core::wildcard::matches(pattern, name)) continue;
    const auto checked = reference::check(content, name);
    if (!checked) {
      e.status = platform::ioerror::kReadPastEnd;
      return e;
    }
    if (checked->fcrc == 0) continue;  // not looked up
    if (!lookup(system, catalogue, std::to_string(checked->fcrc), name, e)) return e;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Choices c(std::string_view(reinterpret_cast<const char*>(data), size));
  testing_support::MemorySystem system;
  static constexpr std::size_t kChunks[] = {1, 3, 4096, 1 << 20};
  system.chunk = kChunks[c.pick(std::size(kChunks))];

  std::vector<std::string> crcs;
  const std::size_t entries = c.pick(9);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string name = make_name(c);
    const std::string content = make_content(c);
    if (const auto checked = reference::check(content, name); checked && checked->fcrc != 0) {
      crcs.push_back(std::to_string(checked->fcrc));
    }
    system.files[name] = content;
    // Now and then the platform cannot give the batch's reader this name.
    if (c.pick(6) == 0) system.batch_forms[name] = std::nullopt;
  }
  std::optional<std::string> catalogue;
  if (c.pick(8) != 0) {
    catalogue = make_catalogue(c, crcs);
    system.files["quernixa.txt"] = *catalogue;  // a folder entry as well as the catalogue
  } else {
    system.files.erase("quernixa.txt");
  }

  Expected expected;
  const bool query = c.pick(3) == 0;
  if (query) {
    std::string typed = !crcs.empty() && c.pick(2) == 0 ? crcs[c.pick(crcs.size())] : make_name(c);
    system.input =
        typed + std::string(kLineEnds[c.pick(std::size(kLineEnds))]) + c.bytes(c.pick(4));
    typed = reference::typed_line(system.input);
    lookup(system, catalogue, typed, typed, expected);
  } else {
    static constexpr std::string_view kPatterns[] = {"*", "*.*", "*.CAS", "*.cas", "G*", "?*", ""};
    const std::size_t choice = c.pick(std::size(kPatterns) + 2);
    std::string pattern;
    if (choice < std::size(kPatterns)) {
      pattern = kPatterns[choice];
    } else if (choice == std::size(kPatterns) && !system.files.empty()) {
      pattern = std::next(system.files.begin(), c.pick(system.files.size()))->first;
    } else {
      pattern = make_name(c);
    }
    // A pattern that begins with `-` follows `--`, or it would be taken for an option.
    system.args = {pattern, "ignored"};
    if (pattern.starts_with('-')) system.args.insert(system.args.begin(), "--");
    expected = expect_scan(system, catalogue, pattern);
  }

  const int status = quernix::Quernix(system).RUN();

  if (!documented(status) || status != expected.status) std::abort();
  if (status == 0) {
    if (!system.error.empty() || !system.output().ends_with(fixtures::kClosing)) {
      std::abort();
    }
  } else if (fixtures::report_number(system.error) != status) {
    std::abort();
  }
  if (query && !system.output().starts_with(fixtures::kPrompt)) std::abort();

  const auto names = del_names(system.created("torol.bat"));
  if (!names || *names != expected.del) std::abort();
  for (const std::string& name : *names) {
    if (!reference::batch_safe(name) || !core::batch_safe(name)) std::abort();
  }
  // Each name once: the folder holds every name once, and query mode looks up one text.
  if (std::set<std::string>(names->begin(), names->end()).size() != names->size()) std::abort();
  if (system.written_names() != std::vector<std::string>{"torol.bat"}) std::abort();
  return 0;
}
