#include "add/plan.h"

#include <unordered_map>
#include <utility>

#include "add/catalogue_shape.h"
#include "core/numtext.h"

namespace add {

std::string_view bare_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// The first image of each new record's raw CRC, by raw CRC.
using Proposed = std::unordered_map<std::int32_t, std::string>;

Entry decide(const CheckedImage& image, const Lookup& known, const Proposed& proposed) {
  Entry entry;
  entry.path = image.path;
  if (!image.raw_crc.has_value()) {
    entry.reason = image.reason;
    return entry;
  }
  const std::int32_t raw_crc = *image.raw_crc;
  if (const auto first = proposed.find(raw_crc); first != proposed.end()) {
    entry.verdict = Verdict::Duplicate;
    entry.first_path = first->second;
  } else if (auto record = known(core::numtext::decimal(raw_crc))) {
    entry.verdict = Verdict::Known;
    entry.known = std::move(*record);
  } else if (form_record(bare_name_of(image.path), raw_crc, entry.record, entry.reason)) {
    entry.verdict = Verdict::New;
  }
  return entry;
}

}  // namespace

Plan make_plan(const std::vector<CheckedImage>& images, const Lookup& known) {
  Plan plan;
  Proposed proposed;
  for (const CheckedImage& image : images) {
    Entry entry = decide(image, known, proposed);
    switch (entry.verdict) {
      case Verdict::New:
        proposed.emplace(*image.raw_crc, entry.path);
        ++plan.counts.added;
        break;
      case Verdict::Known:
        ++plan.counts.known;
        break;
      case Verdict::Duplicate:
        ++plan.counts.duplicates;
        break;
      case Verdict::LeftOut:
        ++plan.counts.left_out;
        break;
    }
    ++plan.counts.images;
    plan.entries.push_back(std::move(entry));
  }
  return plan;
}

std::string appended_bytes(const Plan& plan, std::string_view catalogue) {
  const std::string_view end = first_line_end(catalogue);
  std::string bytes;
  if (!plan.has_records()) return bytes;
  if (last_line_open(catalogue)) bytes.append(end);
  for (const Entry& entry : plan.entries) {
    if (entry.verdict != Verdict::New) continue;
    for (const std::string* line :
         {&entry.record.full_name, &entry.record.file_name, &entry.record.raw_crc}) {
      bytes.append(*line).append(end);
    }
  }
  return bytes;
}

}  // namespace add
