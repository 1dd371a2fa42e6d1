/*
 * Builds both wordings of an append's outcome from one shared size text, by arithmetic alone,
 * without touching the catalogue.
 */
#include "add/append_account.h"

#include "core/visible_text.h"

namespace add {

AppendAccount account_of(const std::string& catalogue, bool existed, std::int64_t before,
                         std::size_t appended_bytes, std::size_t records, Names names) {
  // For example, 100 before and 20 appended give 120 after; a negative size would wrap in the
  // cast.
  const std::string sizes =
      std::to_string(before) + " bytes before the append" + (existed ? "" : " (created)") + ", " +
      std::to_string(static_cast<std::size_t>(before) + appended_bytes) + " bytes after";
  AppendAccount account;
  core::append_visible(account.sizes_line, catalogue,
                       names == Names::Utf8 ? core::Visible::Person : core::Visible::SingleByte);
  account.sizes_line.append(": ").append(sizes).append("\n");
  // Here the catalogue name goes in raw, not through append_visible.
  account.appended = catalogue + ": " + std::to_string(records) +
                     (records == 1 ? " record" : " records") + " appended, " + sizes;
  return account;
}

}  // namespace add
