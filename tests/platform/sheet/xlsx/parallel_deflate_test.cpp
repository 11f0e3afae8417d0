// A part deflated on several threads is one raw deflate stream: it inflates
// to exactly what went in, its CRC and size are those of the whole, and the
// cuts between blocks cost next to nothing in size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "parallel_deflate.h"

namespace sb::sheet::xlsx {
namespace {

// Rows of worksheet XML: repetitive, as a real sheet is, with numbers that
// change from row to row.
std::string SheetLikeText(std::size_t size) {
  std::string out;
  std::uint32_t seed = 12345;
  for (std::size_t row = 1; out.size() < size; ++row) {
    seed = seed * 1103515245u + 12345u;
    out += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\" t=\"s\"><v>" +
           std::to_string(seed % 9973) + "</v></c><c r=\"B" + std::to_string(row) + "\"><v>" +
           std::to_string((seed >> 8) % 100000) + ".25</v></c></row>";
  }
  out.resize(size);
  return out;
}

std::string Inflate(const std::string& raw, std::size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out(expected + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "one whole stream";
  EXPECT_EQ(z.avail_in, 0u) << "nothing after its end";
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return out;
}

std::size_t OneGoSize(const std::string& input) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(input.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t size = out.size() - z.avail_out;
  deflateEnd(&z);
  return size;
}

TEST(ParallelDeflate, EverySizeInflatesBackWholeAndNoLargerThanInOneGo) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 7 * kBlock / 2}) {
    const std::string input = SheetLikeText(size);
    ParallelDeflate deflate(1);
    // Uneven pieces, as a writer hands them over.
    for (std::size_t at = 0; at < input.size(); at += 7001)
      ASSERT_TRUE(deflate.Write(input.data() + at, std::min<std::size_t>(7001, input.size() - at)));
    ASSERT_TRUE(deflate.Finish());
    EXPECT_EQ(deflate.size(), input.size());
    EXPECT_EQ(deflate.crc(), static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                                              reinterpret_cast<const Bytef*>(input.data()),
                                                              static_cast<uInt>(input.size()))))
        << size;
    EXPECT_TRUE(Inflate(deflate.bytes(), input.size()) == input) << size;
    EXPECT_LE(deflate.bytes().size(), OneGoSize(input) * 101 / 100 + 16) << size;
  }
}

}  // namespace
}  // namespace sb::sheet::xlsx
