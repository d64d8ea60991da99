// The byte writer and the bounds-checked reader: numbers and varints come
// back as written, and a read past the end or an overlong varint fails
// without moving on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_io.h"

namespace plodix {
namespace {

TEST(ByteIo, WrittenNumbersReadBackLowByteFirst) {
  std::vector<std::uint8_t> bytes;
  ByteWriter<std::vector<std::uint8_t>> w(bytes);
  w.U8(0xAB);
  w.U16(0x1234);
  w.U32(0xDEADBEEF);
  w.U64(0x0102030405060708ull);
  for (std::uint64_t v : {0ull, 127ull, 128ull, 300ull, ~0ull}) w.Varint(v);
  ASSERT_EQ(bytes[1], 0x34);  // low byte first
  ASSERT_EQ(bytes[2], 0x12);

  ByteReader r(bytes.data(), bytes.size());
  std::uint8_t a;
  std::uint16_t b;
  std::uint32_t c;
  std::uint64_t d;
  ASSERT_TRUE(r.U8(&a) && r.U16(&b) && r.U32(&c) && r.U64(&d));
  EXPECT_EQ(a, 0xAB);
  EXPECT_EQ(b, 0x1234);
  EXPECT_EQ(c, 0xDEADBEEFu);
  EXPECT_EQ(d, 0x0102030405060708ull);
  for (std::uint64_t want : {0ull, 127ull, 128ull, 300ull, ~0ull}) {
    std::uint64_t v;
    ASSERT_TRUE(r.Varint(&v));
    EXPECT_EQ(v, want);
  }
  EXPECT_TRUE(r.AtEnd());

  std::string text;
  ByteWriter<std::string> t(text);
  t.Raw("ab", 2);
  t.Varint(300);
  EXPECT_EQ(text, std::string("ab\xAC\x02"));
}

TEST(ByteIo, ReadsPastTheEndFailAndLeaveThePlace) {
  const std::uint8_t three[] = {1, 2, 3};
  ByteReader r(three, sizeof three);
  std::uint32_t u32;
  char raw[4];
  EXPECT_FALSE(r.U32(&u32));
  EXPECT_FALSE(r.Raw(raw, 4));
  EXPECT_FALSE(r.Skip(4));
  EXPECT_EQ(r.Left(), 3u);
  std::uint16_t u16;
  ASSERT_TRUE(r.U16(&u16));
  EXPECT_EQ(u16, 0x0201);
  EXPECT_EQ(r.Left(), 1u);

  // A varint cut short, and ones longer than 64 bits: ten continuation
  // bytes, or a tenth byte holding bits past the 64th (which would be
  // dropped, giving another number).
  const std::vector<std::uint8_t> cut = {0x80, 0x80};
  const std::vector<std::uint8_t> overlong(11, 0x80);
  std::vector<std::uint8_t> past64(9, 0xFF);
  past64.push_back(0x02);
  std::vector<std::uint8_t> onePast64 = {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  onePast64.push_back(0x7F);
  for (const auto& bytes : {cut, overlong, past64, onePast64}) {
    ByteReader v(bytes.data(), bytes.size());
    std::uint64_t x;
    EXPECT_FALSE(v.Varint(&x));
    EXPECT_EQ(v.Left(), bytes.size());
  }
}

}  // namespace
}  // namespace plodix
