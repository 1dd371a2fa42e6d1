// --hashes over in-memory images: the digests of every byte the check and the read past it
// give, through buffers and reads of every size, none for an image whose read failed, and the
// results handed on in the order they came.
#include "report/hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

// Digests by Python's zlib and hashlib.
struct Case {
  const char* name;
  std::string bytes;
  platform::Digests digests;
};

// The sizes run from 0 bytes through 3, 272 and 3000 to 1572865. The last case begins with the CAS
// mark 0x11, and the 'a' bytes (0x61) after it declare 24929 * 128 + 24929 = 3215841 bytes, more
// than the image holds.
std::vector<Case> cases() {
  return {
      {"empty",
       "",
       {"00000000", "d41d8cd98f00b204e9800998ecf8427e",
        "da39a3ee5e6b4b0d3255bfef95601890afd80709"}},
      {"three bytes, not CAS",
       "abc",
       {"352441c2", "900150983cd24fb0d6963f7d28e17f72",
        "a9993e364706816aba3e25717850c26c9cd0d89d"}},
      {"a CAS image",
       fixtures::game_image(),
       {"9bf50dcb", "3ef261b3c576f061753509a2cf6d36d2",
        "fa15ef0403ee11f02e7cae67eb0cc256f0e0299c"}},
      {"text over many buffers",
       [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += "abc";
         return s;
       }(),
       {"2bb9450b", "8f33d0ecfe648a745b169baf8a77658b",
        "053b4dd5a9642608cc0b599e96f491154b37b2c6"}},
      {"larger than an image kept whole",
       "\x11" + std::string(3 * 1024 * 1024 / 2, 'a'),
       {"90b1fe60", "0b193772521e4b4265435fce91a7661f",
        "a8475306e623cd1828e74c3a3f7f90cd507d8648"}},
  };
}

// One HashedImages and one buffer serve all the images in turn. Each result goes in with its index
// as its path and no digests, so the hashes that come out were put there by HashedImages. With
// fail_from 0 no read error is set; otherwise each file is set to fail from that read on, counted
// from 1.
std::vector<report::Result> hash_all(const std::vector<std::string>& images, std::size_t chunk,
                                     std::size_t buffer_size, int fail_from = 0) {
  report::HashedImages hashes;
  core::ByteFile buffer(buffer_size);
  std::vector<report::Result> out;
  int n = 0;
  for (const std::string& image : images) {
    auto file = std::make_unique<MemoryFile>(image, chunk);
    if (fail_from != 0) {
      file->read_error = 5;
      file->read_fails_from = fail_from;
    }
    report::Result r;
    r.path = std::to_string(n++);
    r.size = image.size();
    (void)hashes.check(std::move(file), image.size(), buffer);
    hashes.add(std::move(r), true);
    // A result that this call leaves behind is picked up by the Until::All call after the loop, so
    // the callers expect one result per image whichever call hands it on.
    hashes.hand_on(report::HashedImages::Until::Ready,
                   [&](const report::Result& done) { out.push_back(done); });
  }
  hashes.hand_on(report::HashedImages::Until::All,
                 [&](const report::Result& done) { out.push_back(done); });
  return out;
}

TEST(HashedImages, EveryByteThroughEveryBufferSize) {
  std::vector<std::string> images;
  for (const Case& c : cases()) images.push_back(c.bytes);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    for (const std::size_t buffer : {std::size_t{16}, std::size_t{1} << 16}) {
      if (chunk == 1 && buffer == 16)
        continue;  // a byte a read over 1.5 MiB: slow, says nothing more
      const std::vector<report::Result> results = hash_all(images, chunk, buffer);
      ASSERT_EQ(results.size(), images.size());
      for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].path, std::to_string(i)) << "in order";
        // The assertion ends the test here, because the next line dereferences the optional.
        ASSERT_TRUE(results[i].hashes) << cases()[i].name;
        EXPECT_EQ(*results[i].hashes, cases()[i].digests)
            << cases()[i].name << ", reads of " << chunk << ", buffer " << buffer;
      }
    }
  }
}

TEST(HashedImages, NoneWhenAReadFails) {
  // The first read gives the header, the second fails: before or past the declared size.
  const std::string image = fixtures::game_image() + "tail";
  // The image is 272 declared bytes and a 4-byte tail, 276 in all. With reads of 100 the failing
  // second read starts at byte 100, before the declared end; with reads of 274 the first read
  // already covers the 272, and the second would fetch the last 2 bytes of the tail.
  for (const std::size_t chunk : {std::size_t{100}, image.size() - 2}) {
    const std::vector<report::Result> results = hash_all({image, image}, chunk, 1 << 16, 2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].hashes) << "reads of " << chunk;
    EXPECT_FALSE(results[1].hashes);
  }
}

TEST(HashedImages, NoneForAnImageNeverOpened) {
  report::HashedImages hashes;
  report::Result r;
  r.path = "gone";
  // No check ran for this result, and false says so; it must still be handed on, only without
  // digests.
  hashes.add(r, false);
  std::vector<report::Result> out;
  hashes.hand_on(report::HashedImages::Until::All,
                 [&](const report::Result& done) { out.push_back(done); });
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].hashes);
}

}  // namespace
