// Writes a benchmark corpus: CAS images and a catalogue, into an empty directory.
//
//   gen_corpus scan DIR IMAGES RECORDS    every image's raw CRC is in the catalogue: the images
//                                         are copies of RECORDS programs, 2 to 64 KiB each
//   gen_corpus lookup DIR IMAGES RECORDS  no image's raw CRC is in the catalogue, so every
//                                         lookup reads all of it
//   gen_corpus found DIR IMAGES RECORDS   each image's raw CRC is in a record at a random place
//   gen_corpus named DIR IMAGES RECORDS   as found, and that record names the image's file
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

// An image of `bsize` bytes whose data bytes are drawn at random.
std::string random_image(std::mt19937& rng, std::uint32_t bsize) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string data;
  for (std::uint32_t i = fixtures::kCasHeaderSize; i < bsize; ++i) {
    data.push_back(static_cast<char>(byte(rng)));
  }
  return fixtures::cas_sized(bsize, data);
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gen_corpus scan|lookup|found|named DIR IMAGES RECORDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::filesystem::path dir = argv[2];
  const std::size_t images = std::stoul(argv[3]);
  const std::size_t records = std::stoul(argv[4]);
  std::filesystem::create_directories(dir);
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<std::uint32_t> size(2048, 65536);
  std::vector<fixtures::Record> catalogue;
  if (mode == "scan") {
    std::vector<std::string> programs;
    for (std::size_t p = 0; p < records; ++p) programs.push_back(random_image(rng, size(rng)));
    for (std::size_t i = 0; i < images; ++i) {
      write(dir / ("IMG" + std::to_string(i) + ".CAS"), programs[i % records]);
    }
    std::vector<std::size_t> order(records);
    for (std::size_t p = 0; p < records; ++p) order[p] = p;
    std::shuffle(order.begin(), order.end(), rng);
    for (const std::size_t p : order) {
      catalogue.push_back(
          fixtures::numbered_record(p, std::to_string(fixtures::raw_crc(programs[p]))));
    }
  } else {
    // Above any sum of a 64 KiB image, so nothing matches.
    for (std::size_t r = 0; r < records; ++r) {
      catalogue.push_back(fixtures::numbered_record(r, std::to_string(20000000 + r)));
    }
    std::uniform_int_distribution<std::size_t> place(0, records > 0 ? records - 1 : 0);
    std::set<std::size_t> taken;
    for (std::size_t i = 0; i < images; ++i) {
      const std::string image = random_image(rng, size(rng));
      const std::string name = "IMG" + std::to_string(i) + ".CAS";
      write(dir / name, image);
      if ((mode == "found" || mode == "named") && taken.size() < records) {
        std::size_t r = place(rng);
        while (!taken.insert(r).second) r = place(rng);
        catalogue[r].crc = std::to_string(fixtures::raw_crc(image));
        if (mode == "named") catalogue[r].file = name;
      }
    }
  }
  write(dir / "quernixa.txt", fixtures::catalogue(catalogue));
  return 0;
}
