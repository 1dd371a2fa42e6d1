// TSV and JSON Lines: the same fields in the same order, for scripts.
#include <nlohmann/json.hpp>

#include "core/visible_text.h"
#include "report/field_text.h"
#include "report/formats.h"

namespace report {
namespace {

constexpr const char* kFields[] = {"status",       "raw_crc",   "size", "path",
                                   "full_name",    "file_name", "line", "name_agrees",
                                   "duplicate_of", "reason"};

class TsvWriter final : public Writer {
 public:
  void begin(std::string& out) override {
    for (const char* field : kFields) {
      if (field != kFields[0]) out.push_back('\t');
      out += field;
    }
    out.push_back('\n');
  }

  void row(const Result& r, std::string& out) override {
    out += status_name(r.status);
    number(out, r.raw_crc);
    number(out, r.size);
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
};

class JsonWriter final : public Writer {
 public:
  void begin(std::string&) override {}

  void row(const Result& r, std::string& out) override {
    nlohmann::ordered_json line;
    line["status"] = status_name(r.status);
    line["raw_crc"] = value(r.raw_crc);
    line["size"] = value(r.size);
    line["path"] = r.path ? nlohmann::ordered_json(utf8_replacing(*r.path)) : nullptr;
    line["full_name"] =
        r.full_name ? nlohmann::ordered_json(catalogue_utf8(*r.full_name)) : nullptr;
    line["file_name"] =
        r.file_name ? nlohmann::ordered_json(catalogue_utf8(*r.file_name)) : nullptr;
    line["line"] = value(r.line);
    line["name_agrees"] = value(r.name_agrees);
    line["duplicate_of"] =
        r.duplicate_of ? nlohmann::ordered_json(utf8_replacing(*r.duplicate_of)) : nullptr;
    line["reason"] = r.reason ? nlohmann::ordered_json(utf8_replacing(*r.reason)) : nullptr;
    // The exact bytes, where the text above had to replace or would hide some.
    if (r.path && needs_hex(*r.path)) line["path_hex"] = hex_bytes(*r.path);
    out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out.push_back('\n');
  }

 private:
  template <typename T>
  static nlohmann::ordered_json value(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  }
};

}  // namespace

std::unique_ptr<Writer> make_machine_writer(Format format) {
  if (format == Format::Json) return std::make_unique<JsonWriter>();
  return std::make_unique<TsvWriter>();
}

}  // namespace report
