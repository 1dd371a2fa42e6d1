// TSV and JSON Lines: the same fields in the same order, for scripts.
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/visible_text.h"
#include "report/field_text.h"
#include "report/formats.h"

namespace report {
namespace {

// The digests of kHashFields' order, each absent where the file was not read whole.
std::array<const std::string*, 3> digests(const Result& r) {
  if (!r.hashes) return {nullptr, nullptr, nullptr};
  return {&r.hashes->crc32, &r.hashes->md5, &r.hashes->sha1};
}

constexpr const char* kFields[] = {"status",       "raw_crc",   "size", "path",
                                   "full_name",    "file_name", "line", "name_agrees",
                                   "duplicate_of", "reason"};
// With --hashes, after "size".
constexpr const char* kHashFields[] = {"crc32", "md5", "sha1"};

class TsvWriter final : public Writer {
 public:
  explicit TsvWriter(Hashes hashes) : hashes_(hashes) {}

  void begin(std::string& out) override {
    for (const char* field : kFields) {
      if (field != kFields[0]) out.push_back('\t');
      out += field;
      if (hashes_ == Hashes::On && std::string_view(field) == "size") {
        for (const char* hash : kHashFields) (out += '\t') += hash;
      }
    }
    out.push_back('\n');
  }

  void row(const Result& r, std::string& out) override {
    out += status_name(r.status);
    number(out, r.raw_crc);
    number(out, r.size);
    if (hashes_ == Hashes::On) {
      // Hexadecimal digits only: nothing to escape.
      for (const std::string* hash : digests(r)) {
        out.push_back('\t');
        if (hash) out += *hash;
      }
    }
    text(out, r.path);
    text(out, r.full_name ? std::optional(catalogue_utf8(*r.full_name)) : std::nullopt);
    text(out, r.file_name ? std::optional(catalogue_utf8(*r.file_name)) : std::nullopt);
    number(out, r.line);
    out.push_back('\t');
    if (r.name_agrees) out += *r.name_agrees ? "true" : "false";
    text(out, r.duplicate_of);
    text(out, r.reason);
    out.push_back('\n');
  }

 private:
  template <typename T>
  static void number(std::string& out, const std::optional<T>& value) {
    out.push_back('\t');
    if (value) out += std::to_string(*value);
  }
  static void text(std::string& out, const std::optional<std::string>& value) {
    out.push_back('\t');
    if (value) core::append_visible(out, *value, core::Visible::Field);
  }

  Hashes hashes_;
};

// Each row written straight into the output, field by field, in the order and with the bytes
// that dumping one ordered object per row gave. Every string goes through nlohmann-json's own
// serializer, so its escapes are the library's to the byte: one string value is kept and only
// its text replaced, and nothing else is built or freed per row.
class JsonWriter final : public Writer {
 public:
  explicit JsonWriter(Hashes hashes) : hashes_(hashes) {}

  void begin(std::string&) override {}

  void row(const Result& r, std::string& out) override {
    Serializer strings(nlohmann::detail::output_adapter<char>(out), ' ',
                       nlohmann::json::error_handler_t::replace);
    const auto text = [&](std::string_view name, const std::optional<std::string>& value) {
      key(out, name);
      if (value) {
        string_.get_ref<std::string&>() = *value;
        strings.dump(string_, false, false, 0);
      } else {
        out += "null";
      }
    };
    out += "{\"status\":\"";
    out += status_name(r.status);
    out += '"';
    number(out, "raw_crc", r.raw_crc);
    number(out, "size", r.size);
    if (hashes_ == Hashes::On) {
      const auto hashes = digests(r);
      for (std::size_t i = 0; i < hashes.size(); ++i) {
        key(out, kHashFields[i]);
        // Hexadecimal digits only: a plain JSON string.
        out += hashes[i] ? '"' + *hashes[i] + '"' : std::string("null");
      }
    }
    text("path", r.path ? std::optional(utf8_replacing(*r.path)) : std::nullopt);
    text("full_name", r.full_name ? std::optional(catalogue_utf8(*r.full_name)) : std::nullopt);
    text("file_name", r.file_name ? std::optional(catalogue_utf8(*r.file_name)) : std::nullopt);
    number(out, "line", r.line);
    key(out, "name_agrees");
    out += !r.name_agrees ? "null" : *r.name_agrees ? "true" : "false";
    text("duplicate_of",
         r.duplicate_of ? std::optional(utf8_replacing(*r.duplicate_of)) : std::nullopt);
    text("reason", r.reason ? std::optional(utf8_replacing(*r.reason)) : std::nullopt);
    // The exact bytes, where the text above had to replace or would hide some.
    if (r.path && needs_hex(*r.path)) text("path_hex", hex_bytes(*r.path));
    out += "}\n";
  }

 private:
  using Serializer = nlohmann::detail::serializer<nlohmann::json>;

  // A field's name, after the one before it: every name is a plain ASCII word.
  static void key(std::string& out, std::string_view name) {
    out += ",\"";
    out += name;
    out += "\":";
  }
  template <typename T>
  static void number(std::string& out, std::string_view name, const std::optional<T>& value) {
    key(out, name);
    out += value ? std::to_string(*value) : "null";
  }

  nlohmann::json string_ = "";
  Hashes hashes_;
};

}  // namespace

std::unique_ptr<Writer> make_machine_writer(Format format, Hashes hashes) {
  if (format == Format::Json) return std::make_unique<JsonWriter>(hashes);
  return std::make_unique<TsvWriter>(hashes);
}

}  // namespace report
