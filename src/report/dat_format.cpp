/*
 * Gathers the results into games in memory and turns them into XML only at the end. Each result
 * passed to row() either opens a new game or, for an identified image, joins the game already
 * opened for its catalogue line. Nothing is written before end(), which prints the header and then
 * the games in the order they were first met. Names and comments stay unescaped while they are
 * held and are escaped once, on output.
 */
#include "report/dat_format.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "collection/collection.h"
#include "core/xml_text.h"
#include "report/field_text.h"

namespace report {
namespace {

// Every text from outside goes through core's one XML rule.
std::string xml(std::string_view text) { return core::xml_text(text); }

struct Rom {
  std::string name;  // bytes
  std::uint64_t size = 0;
  platform::Digests hashes;
};

struct Game {
  std::string name;     // UTF-8 or bytes, before escaping
  std::string comment;  // UTF-8; none: empty
  std::vector<Rom> roms;
};

std::string record_words(const Result& r) {
  std::string words = "raw CRC " + std::to_string(r.raw_crc.value_or(0));
  if (r.line) words += ", catalogue line " + std::to_string(*r.line);
  return words;
}

// Why a record has no image, in the words of its status.
std::string record_comment(const Result& r) {
  const std::string why = r.status == Status::Shadowed ? "an earlier record has the same raw CRC"
                          : r.status == Status::NeverFound
                              ? "no image can have this raw CRC"
                              : "no image has the raw CRC of this record";
  return std::string(status_name(r.status)) + ": " + why + ", so it has no rom (" +
         record_words(r) + ")";
}

// Memory grows with the number of games and roms, as all are held until end(). The map keeps
// positions in games_, not pointers, because a growing vector moves its elements.
class DatWriter final : public Writer {
 public:
  explicit DatWriter(DatHeader header) : header_(std::move(header)) {}

  void begin(std::string&) override {}

  void row(const Result& r, std::string&) override {
    if (!r.path) {  // a catalogue record that no image matched
      games_.push_back({catalogue_utf8(r.full_name.value_or("")), record_comment(r), {}});
      return;
    }
    const std::string bare(collection::bare_name(*r.path));
    Game* game = nullptr;
    // An identified result must carry both its line and its full name: they are read here without
    // a test.
    if (r.status == Status::Identified) {
      // One game per record: the images that hold one program gather under it.
      const auto [at, fresh] = by_line_.try_emplace(*r.line, games_.size());
      if (fresh) games_.push_back({catalogue_utf8(*r.full_name), record_words(r), {}});
      game = &games_[at->second];
    } else {
      // These images are never merged: two files with the same unknown raw CRC give two games,
      // each named after its file.
      std::string comment(status_name(r.status));
      comment += ": ";
      comment += r.status == Status::Unknown ? record_words(r) + " is not in the catalogue"
                                             : r.reason.value_or("");
      if (!r.hashes) comment += " (not read whole: no rom)";
      games_.push_back({bare, std::move(comment), {}});
      game = &games_.back();
    }
    // An image without digests or size still leaves its game, only with no rom in it. The pointer
    // holds here because no game is added after it was set.
    if (r.hashes && r.size) game->roms.push_back({bare, *r.size, *r.hashes});
  }

  void end(std::string& out) override {
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
        "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
        "<datafile>\n"
        "\t<header>\n"
        "\t\t<name>quernix-report</name>\n"
        "\t\t<description>CAS images of ";
    if (header_.paths.empty()) {
      out += '.';
    } else {
      for (std::size_t i = 0; i < header_.paths.size(); ++i) {
        if (i != 0) out += ", ";
        core::append_xml_text(out, header_.paths[i]);
      }
    }
    out += "</description>\n\t\t<version>" + header_.version +
           "</version>\n"
           "\t\t<author>quernix-report</author>\n"
           "\t\t<comment>catalogue: " +
           xml(header_.catalogue) + "</comment>\n\t</header>\n";
    for (const Game& game : games_) {
      const std::string name = xml(game.name);
      out += "\t<game name=\"" + name + "\">\n";
      if (!game.comment.empty()) out += "\t\t<comment>" + xml(game.comment) + "</comment>\n";
      out += "\t\t<description>" + name + "</description>\n";
      for (const Rom& rom : game.roms) {
        out += "\t\t<rom name=\"" + xml(rom.name) + "\" size=\"" + std::to_string(rom.size) +
               "\" crc=\"" + rom.hashes.crc32 + "\" md5=\"" + rom.hashes.md5 + "\" sha1=\"" +
               rom.hashes.sha1 + "\"/>\n";
      }
      out += "\t</game>\n";
    }
    out += "</datafile>\n";
  }

 private:
  DatHeader header_;
  std::vector<Game> games_;
  std::map<std::uint64_t, std::size_t> by_line_;  // a record's line: its game
};

}  // namespace

std::unique_ptr<Writer> make_dat_writer(DatHeader header) {
  return std::make_unique<DatWriter>(std::move(header));
}

std::string dat_version_today() {
  // system_clock counts from the Unix epoch in UTC, so the day changes at midnight UTC, not local
  // time. The floor drops the time of day.
  const std::chrono::year_month_day day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  char text[16];
  // The zero padding keeps eight characters for a four-digit year, so versions sort as text: 5
  // March 2024 gives 20240305.
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

}  // namespace report
