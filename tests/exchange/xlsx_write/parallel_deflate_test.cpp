// The deflated blocks, joined in order, are one stream that zlib inflates to
// the text given, whatever the blocks' sizes and the pool's threads; the
// checksum is that of the whole text.
#include "exchange/xlsx_write/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "parallel/worker_pool.h"

namespace zor {
namespace {

// Inflates one raw deflate stream; complete turns true only when the final block was reached and
// no input is left over, so a final mark set too early in the joined blocks shows up as a failure.
std::string inflateRaw(const std::string& deflated, bool& complete) {
    z_stream z{};
    // Negative window bits select raw deflate with a 32 KB window: zlib then expects neither its
    // header nor a trailing checksum.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    int rc = Z_OK;
    // Anything but Z_OK ends the loop: Z_STREAM_END on success, an error code on damaged or
    // cut-off input, so a truncated stream cannot spin here.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    complete = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

// Text like a sheet's, with runs that repeat and bytes that do not.
std::string sampleText(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
    std::mt19937 random(seed);
    std::string s;
    while (s.size() < size) {
        s += "<c r=\"A" + std::to_string(random() % 100000) + "\" s=\"2\"><is><t>";
        for (int i = random() % 40; i > 0; --i) s.push_back(static_cast<char>(random()));
        s += "</t></is></c>";
    }
    // The loop overshoots by part of a cell; the cut makes the size exact, which the case of
    // exactly one block depends on.
    s.resize(size);
    return s;
}

TEST(ParallelDeflateTest, JoinedBlocksInflateToTheTextAndItsChecksum) {
    WorkerPool one(1), four(4), none(0);
    struct Case {
        const char* what;
        WorkerPool* pool;
        std::size_t size;
        std::size_t piece;  // appended at a time
    };
    const Case cases[] = {
        {"empty", &four, 0, 1},
        {"under one block", &four, 1000, 7},
        {"exactly one block", &four, ParallelDeflate::kBlockBytes, 4096},
        {"many blocks, four threads", &four, 9 * ParallelDeflate::kBlockBytes + 123, 65536},
        {"many blocks, one thread", &one, 5 * ParallelDeflate::kBlockBytes + 5, 100000},
        {"no threads: the writer compresses", &none, 3 * ParallelDeflate::kBlockBytes, 333333},
    };
    for (const Case& c : cases) {
        const std::string text = sampleText(c.size, static_cast<unsigned>(c.size));
        std::string joined;
        // The sink writes into joined, which is declared first and so outlives the deflater.
        ParallelDeflate deflate(*c.pool, [&](std::string_view bytes) {
            joined.append(bytes);
            return true;
        });
        // append clamps the last piece: 1000 bytes by 7 take 143 rounds, the last adding 6. The
        // empty text skips the loop, leaving finish alone to produce a valid stream.
        for (std::size_t at = 0; at < text.size(); at += c.piece) {
            deflate.text().append(text, at, c.piece);
            ASSERT_TRUE(deflate.flushFull()) << c.what;
        }
        ASSERT_TRUE(deflate.finish()) << c.what;
        bool complete = false;
        EXPECT_EQ(inflateRaw(joined, complete), text) << c.what;
        EXPECT_TRUE(complete) << c.what;
        EXPECT_EQ(deflate.crc(), crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                       static_cast<uInt>(text.size())))
            << c.what;
        EXPECT_EQ(deflate.textBytes(), text.size()) << c.what;
        EXPECT_EQ(deflate.deflatedBytes(), joined.size()) << c.what;
    }
}

TEST(ParallelDeflateTest, ASinkThatRefusesStopsTheStream) {
    WorkerPool pool(2);
    int calls = 0;
    // The first call is accepted (1 < 2), the second refused (2 < 2 is false); a count still at 2
    // afterwards shows that the sink was not called again.
    ParallelDeflate deflate(pool, [&](std::string_view) { return ++calls < 2; });
    const std::string text = sampleText(40 * ParallelDeflate::kBlockBytes, 1);
    bool going = true;
    for (std::size_t at = 0; at < text.size() && going; at += 65536) {
        deflate.text().append(text, at, 65536);
        going = deflate.flushFull();
    }
    // The refusal may surface in flushFull or only in finish; the short circuit skips finish once
    // flushFull has failed.
    EXPECT_FALSE(going && deflate.finish());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(deflate.outOfMemory());
}

}  // namespace
}  // namespace zor
