// The index of texts: the catalogue's bytes read by TextIn's line rules where they lie, and a
// table of keys over them.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "core/catalogue_index.h"
#include "core/catalogue_key.h"
#include "core/skimmer.h"
#include "platform/ioerror.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {
namespace {

// The bytes asked of each read while the file's size is not known.
constexpr std::size_t kReadStep = std::size_t{1} << 16;
// So many records leave the table, a quarter larger, below 2^32 slots.
constexpr std::uint64_t kMaxRecords = 0xCCCC'CCCCU;

// Where the first CR or LF at or after `pos` stands, or data.size().
std::size_t line_end(std::string_view data, std::size_t pos) {
  const char* const p = data.data();
  const std::size_t n = data.size();
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; pos + 16 <= n; pos += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos));
    const auto hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
    if (hits != 0) return pos + static_cast<std::size_t>(std::countr_zero(hits));
  }
#endif
  while (pos < n && p[pos] != '\r' && p[pos] != '\n') ++pos;
  return pos;
}

// The line that starts at `pos` of the data, by TextIn's rules: ended by LF, CR LF or a lone
// CR, the last one by the data end; past the end, the empty text. `pos` moves to the next line.
std::string_view take_line(std::string_view data, std::size_t& pos) {
  if (pos >= data.size()) return {};
  const std::size_t end = line_end(data, pos);
  const std::string_view text = data.substr(pos, end - pos);
  pos = end;
  if (end < data.size())
    pos += data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2U : 1U;
  return text;
}

}  // namespace

platform::IoResult CatalogueIndex::read(platform::File& file, std::uint64_t size_hint) {
  *this = CatalogueIndex();
  // One byte more than the file holds, so that the read that finds its end needs no room made.
  try {
    if (size_hint < std::numeric_limits<std::size_t>::max() / 2) {
      owned_.reserve(static_cast<std::size_t>(size_hint) + 1);
    }
  } catch (const std::bad_alloc&) {
  }
  std::size_t filled = 0;
  const auto fail = [this](platform::IoResult result) {
    *this = CatalogueIndex();
    return result;
  };
  for (;;) {
    if (filled == owned_.size()) {
      try {
        owned_.resize(std::max(owned_.capacity() > filled ? owned_.capacity() : 2 * filled,
                               filled + kReadStep));
      } catch (const std::bad_alloc&) {
        return fail(platform::ioerror::kOutOfMemory);
      } catch (const std::length_error&) {
        return fail(platform::ioerror::kOutOfMemory);
      }
    }
    std::size_t got = 0;
    if (const platform::IoResult r = file.read(std::span<char>(owned_).subspan(filled), got);
        r != 0) {
      return fail(r);
    }
    if (got == 0) break;
    // Nothing is ever read past the first Ctrl-Z, which ends the data for good.
    const bool ends = std::memchr(owned_.data() + filled, core::kCtrlZ, got) != nullptr;
    filled += got;
    if (ends) break;
  }
  owned_.resize(filled);
  data_ = std::string_view(owned_.data(), filled);
  data_ = data_.substr(0, data_.find(core::kCtrlZ));
  if (const platform::IoResult r = index_texts(); r != 0) return fail(r);
  return 0;
}

platform::IoResult CatalogueIndex::index(std::string_view bytes) {
  *this = CatalogueIndex();
  data_ = bytes.substr(0, bytes.find(core::kCtrlZ));
  if (const platform::IoResult r = index_texts(); r != 0) {
    *this = CatalogueIndex();
    return r;
  }
  return 0;
}

platform::IoResult CatalogueIndex::index_texts() {
  try {
    // First the records, as the lookup's loop reads them: a triplet, then the test for the end
    // of the data.
    std::size_t pos = 0;
    bool last_empty = false;
    do {
      if (records_ >= kMaxRecords) return platform::ioerror::kOutOfMemory;
      if (records_ % kStride == 0) starts_.push_back(pos);
      std::size_t texts = 0;
      for (int l = 0; l < 3; ++l) {
        if (pos >= data_.size()) continue;  // a read past the end gives the empty text
        texts += take_line(data_, pos).size();
        ++lines_;
      }
      ++records_;
      last_empty = texts == 0;
    } while (pos < data_.size());
    if (last_empty && --records_ % kStride == 0) starts_.pop_back();  // blank lines at the end

    // Then the table, a fifth of its slots free, each record in catalogue order after those of
    // the same text. The slots are far apart in memory: the one a few records on is fetched
    // meanwhile.
    words_.assign(records_ + records_ / 4 + 1, 0);
    number_mask_ = static_cast<std::uint32_t>((std::uint64_t{1} << std::bit_width(records_)) - 1);
    constexpr std::size_t kAhead = 8;
    std::uint64_t ahead[kAhead];
    const auto put = [this](std::uint64_t key, Index i) {
      std::size_t slot = home_of(key);
      while (words_[slot] != 0) slot = next_slot(slot);
      words_[slot] = (high_half(key) & ~number_mask_) | (i + 1);
    };
    pos = 0;
    for (std::size_t i = 0; i < records_; ++i) {
      take_line(data_, pos);
      take_line(data_, pos);
      const std::uint64_t key = key_of(take_line(data_, pos));
      __builtin_prefetch(&words_[home_of(key)]);
      if (i >= kAhead) put(ahead[i % kAhead], static_cast<Index>(i - kAhead));
      ahead[i % kAhead] = key;
    }
    for (std::size_t i = records_ > kAhead ? records_ - kAhead : 0; i < records_; ++i) {
      put(ahead[i % kAhead], static_cast<Index>(i));
    }
  } catch (const std::bad_alloc&) {
    return platform::ioerror::kOutOfMemory;
  }
  return 0;
}

CatalogueIndex::Texts CatalogueIndex::texts_of(Index i, std::uint64_t* offset) const {
  // From the record read last when it lies between the kept start and this one.
  Index at = i / kStride * kStride;
  std::size_t pos = static_cast<std::size_t>(starts_[i / kStride]);
  if (cursor_ != kNone && cursor_ <= i && cursor_ > at) {
    at = cursor_;
    pos = static_cast<std::size_t>(cursor_start_);
  }
  for (; at < i; ++at) {
    for (int l = 0; l < 3; ++l) take_line(data_, pos);
  }
  cursor_ = i;
  cursor_start_ = pos;
  if (offset != nullptr) *offset = pos;
  Texts t;
  t.full_name = take_line(data_, pos);
  t.file_name = take_line(data_, pos);
  t.raw_crc = take_line(data_, pos);
  return t;
}

std::size_t CatalogueIndex::home_of(std::uint64_t key) const {
  // The low half of the key scaled to the table.
  return static_cast<std::size_t>(((key & 0xFFFF'FFFFU) * words_.size()) >> 32);
}

std::optional<CatalogueIndex::Index> CatalogueIndex::find_text(std::string_view raw_crc,
                                                               std::size_t from,
                                                               std::uint64_t key) const {
  for (std::size_t slot = from; words_[slot] != 0; slot = next_slot(slot)) {
    if (key_agrees(words_[slot], key) && raw_crc_of(number_in(words_[slot])) == raw_crc) {
      return number_in(words_[slot]);
    }
  }
  return std::nullopt;
}

}  // namespace core
