/*
 * Renders a finished plan as text, which it returns without writing it anywhere. report() takes
 * the entries in the images' order, words each by its verdict, and ends with the plan's counts.
 * Paths go through append_path and catalogue names through append_name, because the latter are
 * held in code page 1250 and need converting for a UTF-8 reader.
 */
#include "add/output.h"

#include "core/visible_text.h"

namespace add {
namespace {

// A path by the rule of the reader's terminal: nothing in it may move the cursor, break or
// reorder the report's lines.
void append_path(std::string& out, std::string_view path, Names names) {
  core::append_visible(out, path,
                       names == Names::Utf8 ? core::Visible::Person : core::Visible::SingleByte);
}

// A catalogue text (code page 1250): its characters in UTF-8, or its bytes as the catalogue
// holds them; by the same rule.
void append_name(std::string& out, std::string_view text, Names names) {
  if (names == Names::Utf8) {
    core::append_visible_catalogue(out, text, core::Visible::Person);
  } else {
    core::append_visible(out, text, core::Visible::SingleByte);
  }
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string shown_path(std::string_view path, Names names) {
  std::string out;
  append_path(out, path, names);
  return out;
}

std::string report(const Plan& plan, Outcome outcome, Names names) {
  std::string out;
  // The same words serve the image lines and the summary, so the two agree: after a failed write,
  // two new records each read `not added`, and the summary says `2 not added`.
  const char* const done = outcome == Outcome::DryRun  ? "would be added"
                           : outcome == Outcome::Added ? "added"
                                                       : "not added";
  for (const Entry& entry : plan.entries) {
    append_path(out, entry.path, names);
    switch (entry.verdict) {
      case Verdict::New:
        out.append(": ").append(done);
        // make_plan leaves `into` empty, so the place is named only where a later step has filled
        // it in.
        if (!entry.into.empty()) {
          out.append(" into ");
          append_path(out, entry.into, names);
        }
        out.append("\n");
        for (const std::string* line : {&entry.record.full_name, &entry.record.file_name}) {
          out.append("    ");
          append_name(out, *line, names);
          out.append("\n");
        }
        // form_record makes this decimal text from a number, so it needs no conversion.
        out.append("    ").append(entry.record.raw_crc).append("\n");
        break;
      case Verdict::Known:
        out.append(": left out: already in the catalogue: ");
        append_name(out, entry.known.full_name, names);
        out.append(" (line ").append(std::to_string(entry.known.line)).append(")\n");
        break;
      case Verdict::Duplicate:
        out.append(": left out: a duplicate of ");
        append_path(out, entry.first_path, names);
        out.append("\n");
        break;
      case Verdict::LeftOut:
        out.append(": left out: ").append(entry.reason).append("\n");
        break;
    }
  }
  // make_plan counts each image under one verdict, so the four counts add up to `images`.
  // `left_out` excludes known images and duplicates, though their lines say "left out" too: `3
  // images: 1 added, 1 already in the catalogue, 1 duplicate, 0 left out`.
  const Counts& c = plan.counts;
  out.append(count(c.images, "image", "images"))
      .append(": ")
      .append(std::to_string(c.added))
      .append(" ")
      .append(done)
      .append(", ")
      .append(std::to_string(c.known))
      .append(" already in the catalogue, ")
      .append(count(c.duplicates, "duplicate", "duplicates"))
      .append(", ")
      .append(std::to_string(c.left_out))
      .append(" left out\n");
  return out;
}

}  // namespace add
