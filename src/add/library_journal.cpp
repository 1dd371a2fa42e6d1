/*
 * Writes a journal as text and reads it back, both in the same order: the catalogue, the number of
 * entries, then six fields for each entry. take cuts each field off the front of the view, so the
 * calls themselves move the reading on, and a field added on one side must be added at the same
 * place on the other. A reading that fails may leave the journal partly filled.
 */
#include "add/library_journal.h"

#include <charconv>
#include <cstdint>

namespace add {
namespace {

constexpr std::string_view kHeader = "quernix-add journal 1\n";
constexpr std::string_view kEnd = "end\n";

// The length counts bytes, so "a:b" becomes "3:a:b" and a line end, and its inner colon is not
// taken for the separator.
void put(std::string& out, std::string_view field) {
  out.append(std::to_string(field.size())).append(":").append(field).append("\n");
}

// Takes the next field off `text`.
bool take(std::string_view& text, std::string& field) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::size_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + colon, size);
  // The bytes and their line end must fit behind the colon: "3:abc" with its line end has 6 - 1 -
  // 1 = 4 bytes there, just the 3 + 1 needed.
  if (error != std::errc() || end != text.data() + colon || text.size() - colon - 1 < size + 1 ||
      text[colon + 1 + size] != '\n') {
    return false;
  }
  field.assign(text.substr(colon + 1, size));
  // Digits, colon, bytes and line end go together: for "3:abc" that is 1 + 3 + 2 = 6.
  text.remove_prefix(colon + size + 2);
  return true;
}

bool take_number(std::string_view& text, std::uint64_t& number) {
  std::string field;
  if (!take(text, field)) return false;
  // The whole field must be one number: "12x", an empty field and a value past 64 bits are
  // refused.
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  return error == std::errc() && end == field.data() + field.size();
}

}  // namespace

std::string journal_text(const Journal& journal) {
  std::string out(kHeader);
  put(out, journal.catalogue);
  put(out, std::to_string(journal.entries.size()));
  for (const JournalEntry& entry : journal.entries) {
    put(out, entry.staged);
    put(out, entry.final_name);
    put(out, entry.original);
    put(out, std::to_string(entry.identity.device));
    put(out, std::to_string(entry.identity.number));
    put(out, entry.raw_crc);
  }
  out.append(kEnd);
  return out;
}

bool read_journal(std::string_view text, Journal& journal) {
  if (!text.starts_with(kHeader)) return false;
  text.remove_prefix(kHeader.size());
  std::uint64_t count = 0;
  if (!take(text, journal.catalogue) || !take_number(text, count)) return false;
  journal.entries.clear();
  // A count above the entries present ends in a failed take, as the end line holds no colon.
  for (std::uint64_t i = 0; i < count; ++i) {
    JournalEntry entry;
    if (!take(text, entry.staged) || !take(text, entry.final_name) || !take(text, entry.original) ||
        !take_number(text, entry.identity.device) || !take_number(text, entry.identity.number) ||
        !take(text, entry.raw_crc)) {
      return false;
    }
    journal.entries.push_back(std::move(entry));
  }
  // Compared whole, so that bytes after the end line are refused as well as a missing end.
  return text == kEnd;
}

}  // namespace add
