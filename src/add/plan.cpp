#include "plan.h"

#include <unordered_map>
#include <utility>

#include "catalogue_shape.h"
#include "numtext.h"

namespace add {

std::string_view bare_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Plan make_plan(const std::vector<CheckedImage>& images, const Lookup& known) {
  Plan plan;
  // Raw CRC of each new record, and the image that carries it.
  std::unordered_map<std::int32_t, std::size_t> proposed;
  for (const CheckedImage& image : images) {
    Entry entry;
    entry.path = image.path;
    if (!image.raw_crc) {
      entry.reason = image.reason;
    } else if (const auto it = proposed.find(*image.raw_crc); it != proposed.end()) {
      entry.verdict = Verdict::Duplicate;
      entry.first_path = plan.entries[it->second].path;
    } else if (auto record = known(quernix::numtext::decimal(*image.raw_crc))) {
      entry.verdict = Verdict::Known;
      entry.known = std::move(*record);
    } else if (form_record(bare_name_of(image.path), *image.raw_crc, entry.record, entry.reason)) {
      entry.verdict = Verdict::New;
      proposed.emplace(*image.raw_crc, plan.entries.size());
    }
    switch (entry.verdict) {
      case Verdict::New:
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
