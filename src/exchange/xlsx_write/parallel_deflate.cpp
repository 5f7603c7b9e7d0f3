/*
 * Compresses a growing text in blocks on the worker pool and passes the results to the sink in
 * order. The caller appends to text() and calls flushFull(), which queues a full block through
 * handOver(); takeOne() fetches the next finished block, feeds the sink and keeps the buffers for
 * reuse. The checksum, totals and failure flags change only in takeOne(), on the caller's thread,
 * so they need no lock. finish() must come last, as it alone queues the block with the final bit.
 */
#include "exchange/xlsx_write/parallel_deflate.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <new>
#include <utility>
#include <vector>

#include "exchange/xlsx/xlsx_checksum.h"
#include "parallel/block_pipeline.h"
#include "parallel/worker_pool.h"

namespace zor {

void deflateBlock(std::string_view in, bool last, std::string& out) {
    // The level's hash tables, once a thread.
    thread_local std::vector<std::uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    isal_zstream s;
    isal_deflate_init(&s);
    s.level = 1;
    s.level_buf = levelBuffer.data();
    s.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    s.end_of_stream = last ? 1 : 0;
    s.flush = last ? NO_FLUSH : SYNC_FLUSH;
    s.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<std::uint32_t>(in.size());
    const std::size_t start = out.size();
    // A block of 524288 bytes starts with 524288 + 65536 + 1024 = 590848 bytes of room, so text
    // that does not shrink still has slack.
    std::size_t room = in.size() + in.size() / 8 + 1024;
    for (;;) {
        // Worked out afresh each round, because resize() may move the buffer and leave the old
        // next_out dangling.
        const std::size_t used = start + s.total_out;
        out.resize(used + room);
        s.next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
        s.avail_out = static_cast<std::uint32_t>(room);
        if (isal_deflate(&s) != COMP_OK) throw std::bad_alloc();
        // Done when the input is in and output room was left over.
        if (s.avail_in == 0 && s.avail_out > 0) break;
        room *= 2;
    }
    out.resize(start + s.total_out);
}

struct ParallelDeflate::Block {
    std::string text;  // given back to the producer once written
    std::string deflated;
    std::uint32_t crc = 0;
};

struct ParallelDeflate::Pipeline {
    explicit Pipeline(WorkerPool& pool) : blocks(pool) {}
    BlockPipeline<Block> blocks;
    std::vector<std::string> spareTexts;  // buffers of blocks written, for the text to come
};

ParallelDeflate::ParallelDeflate(WorkerPool& pool, Sink sink)
    : pipeline_(std::make_unique<Pipeline>(pool)), sink_(std::move(sink)) {
    text_.reserve(kBlockBytes + kBlockBytes / 8);
}

ParallelDeflate::~ParallelDeflate() = default;

bool ParallelDeflate::takeOne() {
    Block block;
    try {
        if (!pipeline_->blocks.next(block)) return false;
    } catch (const std::bad_alloc&) {
        failed_ = outOfMemory_ = true;
        return false;
    }
    // crc32_combine() needs the length of this block's text, so it runs before the text is cleared
    // below.
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, block.crc, static_cast<z_off_t>(block.text.size())));
    textBytes_ += block.text.size();
    deflatedBytes_ += block.deflated.size();
    if (!sink_(block.deflated)) failed_ = true;
    block.text.clear();
    pipeline_->spareTexts.push_back(std::move(block.text));
    block.deflated.clear();
    pipeline_->blocks.recycle(std::move(block));
    return !failed_;
}

bool ParallelDeflate::handOver(bool last) {
    if (failed_) return false;
    // The producer writes what is made while the pool has its hands full.
    while (!pipeline_->blocks.hasRoom())
        if (!takeOne()) return false;
    std::string next;
    if (!pipeline_->spareTexts.empty()) {
        next = std::move(pipeline_->spareTexts.back());
        pipeline_->spareTexts.pop_back();
    } else {
        next.reserve(text_.capacity());
    }
    // The shared pointer keeps the text alive for its task while text_ already takes the next
    // block.
    auto text = std::make_shared<std::string>(std::exchange(text_, std::move(next)));
    pipeline_->blocks.add([text, last](Block& b) {
        b.deflated.clear();
        deflateBlock(*text, last, b.deflated);
        b.crc = xlsx::crc32Of(0, text->data(), text->size());
        b.text = std::move(*text);
    });
    return true;
}

bool ParallelDeflate::finish() {
    // An empty rest is handed over too, since the stream must end in a block with the final bit.
    if (!handOver(true)) return false;
    pipeline_->blocks.finish();
    while (takeOne()) {
    }
    return !failed_;
}

}  // namespace zor
