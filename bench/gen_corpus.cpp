// Writes a benchmark corpus: CAS images and a catalogue, into an empty directory.
//
//   gen_corpus scan DIR IMAGES RECORDS    every image's raw CRC is in the catalogue: the images
//                                         are copies of RECORDS programs, 2 to 64 KiB each
//   gen_corpus lookup DIR IMAGES RECORDS  no image's raw CRC is in the catalogue, so every
//                                         lookup reads all of it
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string cas_image(std::mt19937& rng, std::uint32_t bsize, std::int64_t& sum) {
  std::string image(bsize, '\0');
  image[0] = 0x11;
  image[1] = static_cast<char>((bsize / 128) >> 8);
  image[2] = static_cast<char>((bsize / 128) & 0xFF);
  image[3] = 0;
  image[4] = static_cast<char>(bsize % 128);
  std::uniform_int_distribution<int> byte(0, 255);
  sum = 0;
  for (std::uint32_t i = 144; i < bsize; ++i) {
    image[i] = static_cast<char>(byte(rng));
    sum += static_cast<unsigned char>(image[i]);
  }
  return image;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A catalogue record as people write them: an accented full name (code page 1250), a file name.
std::string record(std::size_t i, const std::string& crc) {
  return "J\xE1t\xE9k sz\xE1m " + std::to_string(i) + " (\xC1rv\xEDzt\xFBr\xF5)\r\nPROG" +
         std::to_string(i) + ".CAS\r\n" + crc + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gen_corpus scan|lookup DIR IMAGES RECORDS\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::filesystem::path dir = argv[2];
  const std::size_t images = std::stoul(argv[3]);
  const std::size_t records = std::stoul(argv[4]);
  std::filesystem::create_directories(dir);
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<std::uint32_t> size(2048, 65536);
  std::string catalogue;
  if (mode == "scan") {
    std::vector<std::string> programs;
    std::vector<std::int64_t> sums(records);
    for (std::size_t p = 0; p < records; ++p) programs.push_back(cas_image(rng, size(rng), sums[p]));
    for (std::size_t i = 0; i < images; ++i) {
      write(dir / ("IMG" + std::to_string(i) + ".CAS"), programs[i % records]);
    }
    std::vector<std::size_t> order(records);
    for (std::size_t p = 0; p < records; ++p) order[p] = p;
    std::shuffle(order.begin(), order.end(), rng);
    for (const std::size_t p : order) catalogue += record(p, std::to_string(sums[p]));
  } else {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < images; ++i) {
      write(dir / ("IMG" + std::to_string(i) + ".CAS"), cas_image(rng, size(rng), sum));
    }
    // Above any sum of a 64 KiB image, so nothing matches.
    for (std::size_t r = 0; r < records; ++r) catalogue += record(r, std::to_string(20000000 + r));
  }
  write(dir / "quernixa.txt", catalogue);
  return 0;
}
