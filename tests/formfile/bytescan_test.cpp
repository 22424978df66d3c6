#include "bytescan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace formfile {
namespace {

// Each scan against its plain definition, with every byte value standing at
// every offset of a run long enough for several wide steps, so that a wrong
// range (bytes of 128 and more taken as negative, say) or a wrong position
// shows.
TEST(ByteScan, WideScansAgreeWithTheirDefinitions) {
  auto quotable = [](std::uint8_t c) { return c >= 32 && c != '\''; };
  auto plain = [](std::uint8_t c) { return c != 0 && c != '\r' && c != '\n' && c != '\''; };
  auto in_name = [](std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  constexpr std::size_t kRun = 40;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    for (std::size_t at = 0; at < kRun; ++at) {
      SCOPED_TRACE(testing::Message() << "byte " << value << " at " << at);
      // A run of 'a' with the byte at `at`, then a zero byte and room behind.
      std::vector<std::uint8_t> text(kRun + 1 + 16, 'a');
      text[at] = byte;
      text[kRun] = 0;
      std::fill(text.begin() + kRun + 1, text.end(), 0);
      const std::size_t quotable_expected = quotable(byte) ? kRun : at;
      EXPECT_EQ(QuotableRun(text.data(), kRun), quotable_expected);
      EXPECT_EQ(QuotableRun(text.data(), at), at);  // never beyond the limit
      EXPECT_EQ(PlainStretch(text.data()), plain(byte) ? kRun : at);
      EXPECT_EQ(NameRun(text.data()), in_name(byte) ? kRun : at);
    }
  }
}

// AllNameBytes over pieces of every length up to several wide steps, with
// every byte value at every position, each piece in a vector of its own size,
// so that a read beyond the piece shows under AddressSanitizer.
TEST(ByteScan, AllNameBytesLooksAtEveryByteAndNoOther) {
  auto in_name = [](std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t count = 0; count <= 40; ++count) {
    const std::vector<std::uint8_t> names(count, 'Q');
    EXPECT_TRUE(AllNameBytes(names.data(), count)) << count;
    for (std::size_t at = 0; at < count; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::vector<std::uint8_t> piece(count, '_');
        piece[at] = static_cast<std::uint8_t>(value);
        ASSERT_EQ(AllNameBytes(piece.data(), count), in_name(piece[at]))
            << "count " << count << ", byte " << value << " at " << at;
      }
    }
  }
}

// NarrowQuotableRun over runs of every length up to several wide steps, with
// units around each edge of what it takes at every position, each run in a
// vector of its own size (a read or write beyond it shows under
// AddressSanitizer).
TEST(ByteScan, NarrowQuotableRunTakesPrintableAsciiButTheApostrophe) {
  const char16_t edges[] = {0, 31, 32, '\'', 'A', 126, 127, 128, 255, 256, 0x2020, 0x8020, 0xFFFF};
  auto taken = [](char16_t unit) { return unit >= 32 && unit <= 126 && unit != '\''; };
  for (std::size_t count = 0; count <= 20; ++count) {
    for (std::size_t at = 0; at < count; ++at) {
      for (const char16_t edge : edges) {
        std::vector<char16_t> run(count, u'x');
        run[at] = edge;
        std::vector<char> out(count, '?');
        const std::size_t expected = taken(edge) ? count : at;
        ASSERT_EQ(NarrowQuotableRun(run.data(), count, out.data()), expected)
            << "count " << count << ", unit " << static_cast<int>(edge) << " at " << at;
        for (std::size_t n = 0; n < expected; ++n)
          ASSERT_EQ(out[n], static_cast<char>(run[n])) << "count " << count << ", byte " << n;
      }
    }
  }
}

#if defined(__SSE2__) && !defined(FORMFILE_NO_SIMD)
// LoadShort: each length's bytes in place and zeros after them, each piece in
// a vector of its own size (a read beyond it shows under AddressSanitizer).
TEST(ByteScan, LoadShortHoldsTheBytesAndZerosAfterThem) {
  for (std::size_t size = 1; size <= 16; ++size) {
    std::vector<std::uint8_t> piece(size);
    for (std::size_t n = 0; n < size; ++n) piece[n] = static_cast<std::uint8_t>(0xA0 + n);
    std::uint8_t loaded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(loaded), bytescan::LoadShort(piece.data(), size));
    for (std::size_t n = 0; n < 16; ++n)
      EXPECT_EQ(loaded[n], n < size ? piece[n] : 0) << "size " << size << ", byte " << n;
  }
}
#endif

}  // namespace
}  // namespace formfile
