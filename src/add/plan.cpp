#include "add/plan.h"

#include <unordered_map>
#include <utility>

#include "add/catalogue_shape.h"
#include "core/numtext.h"
#include "platform/walk.h"

namespace add {

// The walk joins names with the system's separator; on Windows a PATH may hold `/` as well.
constexpr std::string_view kSeparators = platform::kSeparator == '\\' ? "\\/" : "/";

std::string_view bare_name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// The image that gets a raw CRC's new record, with that record.
struct Chosen {
  std::size_t image = 0;
  Record record;
};

// A program is named after its plainest image: the shortest bare name (in the catalogue's
// characters), then byte order, so that `ZZZ.CAS` wins over `ZZZ - másolat.cas`.
bool plainer(const Record& record, std::string_view path, const Chosen& than,
             const std::vector<CheckedImage>& images) {
  const std::string_view other = images[than.image].path;
  if (record.file_name.size() != than.record.file_name.size()) {
    return record.file_name.size() < than.record.file_name.size();
  }
  if (bare_name_of(path) != bare_name_of(other)) return bare_name_of(path) < bare_name_of(other);
  return path < other;
}

struct Decisions {
  std::unordered_map<std::int32_t, std::optional<KnownRecord>> known;  // by raw CRC
  std::unordered_map<std::int32_t, Chosen> chosen;                     // the new ones
};

// Looks up every raw CRC once, and chooses among the images of each new one.
Decisions decide_all(const std::vector<CheckedImage>& images, const Lookup& lookup) {
  Decisions d;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const CheckedImage& image = images[i];
    if (!image.raw_crc.has_value()) continue;
    const std::int32_t raw_crc = *image.raw_crc;
    auto known = d.known.find(raw_crc);
    if (known == d.known.end()) {
      known = d.known.emplace(raw_crc, lookup(core::numtext::decimal(raw_crc))).first;
    }
    if (known->second.has_value()) continue;
    Chosen candidate{i, {}};
    std::string reason;
    if (!form_record(bare_name_of(image.path), raw_crc, candidate.record, reason)) continue;
    const auto chosen = d.chosen.find(raw_crc);
    if (chosen == d.chosen.end()) {
      d.chosen.emplace(raw_crc, std::move(candidate));
    } else if (plainer(candidate.record, image.path, chosen->second, images)) {
      chosen->second = std::move(candidate);
    }
  }
  return d;
}

Entry decide(std::size_t i, const std::vector<CheckedImage>& images, const Decisions& d) {
  const CheckedImage& image = images[i];
  Entry entry;
  entry.path = image.path;
  if (!image.raw_crc.has_value()) {
    entry.reason = image.reason;
    return entry;
  }
  const std::int32_t raw_crc = *image.raw_crc;
  if (const auto& known = d.known.at(raw_crc); known.has_value()) {
    entry.verdict = Verdict::Known;
    entry.known = *known;
  } else if (const auto chosen = d.chosen.find(raw_crc); chosen == d.chosen.end()) {
    // No image of this raw CRC has a name the catalogue can hold: each says why.
    form_record(bare_name_of(image.path), raw_crc, entry.record, entry.reason);
  } else if (chosen->second.image == i) {
    entry.verdict = Verdict::New;
    entry.record = chosen->second.record;
  } else {
    entry.verdict = Verdict::Duplicate;
    entry.first_path = images[chosen->second.image].path;
  }
  return entry;
}

}  // namespace

Plan make_plan(const std::vector<CheckedImage>& images, const Lookup& known) {
  Plan plan;
  const Decisions decisions = decide_all(images, known);
  for (std::size_t i = 0; i < images.size(); ++i) {
    Entry entry = decide(i, images, decisions);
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
  // Without this line end the first new full name would run on from the catalogue's last line.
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
