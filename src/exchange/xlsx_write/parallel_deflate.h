#pragma once
// A raw deflate stream made on the worker pool: the text comes in blocks,
// each compressed on its own (no history across blocks) and ended on a byte
// boundary with an empty stored block, the last with the final bit, so the
// blocks joined in order are one valid stream. The checksum of each block is
// worked out beside its compression and the values are combined in order.
// The compressor is ISA-L's igzip at its fastest level: several times
// zlib's speed for a file a third larger than zlib's default level makes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zor {

class WorkerPool;

// `in` deflated as one piece (final when `last`, else ended on a byte
// boundary), appended to `out`. Throws std::bad_alloc when out of memory.
void deflateBlock(std::string_view in, bool last, std::string& out);

class ParallelDeflate {
  public:
    // Receives the compressed bytes in order; false stops the stream.
    using Sink = std::function<bool(std::string_view)>;
    // Text gathered before a block is handed over.
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 19;

    ParallelDeflate(WorkerPool& pool, Sink sink);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Where the caller appends the text of the stream.
    std::string& text() { return text_; }
    // Hands the text over as a block once it is a block's worth; false once
    // the sink refused (or memory ran out: outOfMemory()).
    bool flushFull() { return text_.size() < kBlockBytes || handOver(false); }
    // The rest as the last block; waits for every block to reach the sink.
    bool finish();

    std::uint32_t crc() const { return crc_; }
    std::uint64_t textBytes() const { return textBytes_; }
    std::uint64_t deflatedBytes() const { return deflatedBytes_; }
    bool outOfMemory() const { return outOfMemory_; }

  private:
    struct Block;
    bool handOver(bool last);
    bool takeOne();

    struct Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
    Sink sink_;
    std::string text_;
    std::uint32_t crc_ = 0;
    std::uint64_t textBytes_ = 0, deflatedBytes_ = 0;
    bool failed_ = false, outOfMemory_ = false;
};

}  // namespace zor
