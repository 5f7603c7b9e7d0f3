// The zip's checksum, held to zlib's on lengths around the folding's steps
// (64-byte rounds, 16-byte lanes, the bytes left over) and at every alignment.
#include "exchange/xlsx/xlsx_checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

namespace zor::xlsx {
namespace {

std::uint32_t zlibCrc(std::uint32_t crc, const std::string& s, std::size_t from, std::size_t n) {
    return static_cast<std::uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(s.data() + from), n));
}

TEST(Crc32Of, GivesZlibsValueForEveryLengthAndAlignment) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(14);
    std::string bytes(1 << 14, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const std::size_t lengths[] = {0,  1,  15,  16,  17,  63,   64,   65,   79,
                                   80, 96, 127, 128, 129, 1000, 4096, 16000};
    // The longest length at the last offset ends at byte 16,031 of 16,384. Thirty-two starts in a
    // row meet each alignment to 16 twice, wherever the buffer lies.
    for (std::size_t n : lengths)
        for (std::size_t from = 0; from < 32; ++from)
            for (std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
                SCOPED_TRACE(std::to_string(n) + " bytes from " + std::to_string(from));
                EXPECT_EQ(crc32Of(start, bytes.data() + from, n), zlibCrc(start, bytes, from, n));
            }
}

TEST(Crc32Of, GoesOnAcrossPiecesAsOverTheWhole) {
    const std::string text(100000, 'x');
    const std::uint32_t whole = crc32Of(text);
    std::uint32_t pieces = 0;
    // 777 is 12 rounds of 64 and 9 bytes more, so full pieces leave a remainder to carry over; the
    // last piece has 544 bytes.
    for (std::size_t at = 0; at < text.size(); at += 777)
        pieces = crc32Of(pieces, text.data() + at, std::min<std::size_t>(777, text.size() - at));
    EXPECT_EQ(pieces, whole);
    // Checked against zlib as well, since whole and pieces could agree on a wrong value.
    EXPECT_EQ(whole, zlibCrc(0, text, 0, text.size()));
}

}  // namespace
}  // namespace zor::xlsx
