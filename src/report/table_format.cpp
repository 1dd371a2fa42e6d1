// The table for people: status, raw CRC, name, full name (or why there is none), one line a
// result. The columns have fixed widths, counted in the columns the terminal shows, so the table
// is written as the results come.
#include "core/codepage.h"
#include "core/display_width.h"
#include "core/visible_text.h"
#include "report/formats.h"

namespace report {

std::unique_ptr<Writer> make_machine_writer(Format format, Hashes hashes);

namespace {

constexpr std::size_t kStatusWidth = 12;
constexpr std::size_t kCrcWidth = 10;
constexpr std::size_t kNameWidth = 16;

class TableWriter final : public Writer {
 public:
  explicit TableWriter(Charset charset) : charset_(charset) {}

  void begin(std::string& out) override {
    const std::size_t start = out.size();
    out += "status";
    pad(out, start, kStatusWidth);
    out.append(kCrcWidth - 7, ' ');
    out += "raw CRC  ";
    const std::size_t name = out.size();
    out += "name";
    pad(out, name, kNameWidth);
    out += "  full name";
    out += kLineEnd;
  }

  void row(const Result& r, std::string& out) override {
    const std::size_t start = out.size();
    out += status_name(r.status);
    pad(out, start, kStatusWidth);
    const std::string crc = r.raw_crc ? std::to_string(*r.raw_crc) : std::string();
    if (crc.size() < kCrcWidth) out.append(kCrcWidth - crc.size(), ' ');
    out += crc;
    out += "  ";
    // An image by its path, a record no image matched by its file name.
    const std::size_t name = out.size();
    if (r.path) {
      core::append_visible(out, *r.path, escape());
    } else if (r.file_name) {
      catalogue_text(out, *r.file_name);
    }
    pad(out, name, kNameWidth);
    if (r.full_name) {
      out += "  ";
      catalogue_text(out, *r.full_name);
    }
    if (r.reason) {
      out += "  (";
      core::append_visible(out, *r.reason, escape());
      out += ")";
    }
    if (r.duplicate_of) {
      out += "  (as ";
      core::append_visible(out, *r.duplicate_of, escape());
      out += ")";
    }
    while (out.size() > start && out.back() == ' ') out.pop_back();
    out += kLineEnd;
  }

 private:
  // Blanks after what was written from `from` on, up to `width` columns: a byte is a column in a
  // single-byte code page, a character one or two (or none) in UTF-8.
  void pad(std::string& out, std::size_t from, std::size_t width) const {
    const std::string_view shown = std::string_view(out).substr(from);
    const std::size_t taken = charset_ == Charset::Utf8 ? core::display_width(shown) : shown.size();
    if (taken < width) out.append(width - taken, ' ');
  }

  core::Visible escape() const {
    return charset_ == Charset::Utf8 ? core::Visible::Person : core::Visible::SingleByte;
  }

  // The catalogue's code page 1250 as the terminal shows it: the whole code page in UTF-8, or
  // the Hungarian letters in code page 852 as quernix shows them.
  void catalogue_text(std::string& out, std::string_view text) const {
    if (charset_ == Charset::Utf8) {
      core::append_visible_catalogue(out, text, core::Visible::Person);
    } else {
      core::append_visible(out, core::WIN2DOS(std::string(text)), core::Visible::SingleByte);
    }
  }

  Charset charset_;
};

}  // namespace

std::unique_ptr<Writer> make_writer(Format format, Charset charset, Hashes hashes) {
  if (format == Format::Table) return std::make_unique<TableWriter>(charset);
  return make_machine_writer(format, hashes);
}

}  // namespace report
