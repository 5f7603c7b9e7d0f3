#include "exchange/xlsx/xlsx_block_pipeline.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>

#include <zlib.h>

#include "exchange/read_outcome.h"
#include "exchange/xlsx/xlsx_checksum.h"
#include "exchange/xlsx/xlsx_sheet_block.h"
#include "exchange/xlsx/xlsx_sheet_scan.h"
#include "exchange/xlsx/xlsx_worksheet.h"
#include "parallel/block_pipeline.h"
#include "parallel/side_task.h"

namespace zor::xlsx {

namespace {

std::uint32_t checksumOf(std::string_view s) { return crc32Of(s); }

std::uint32_t combineChecksums(std::uint32_t first, std::uint32_t second, std::size_t secondBytes) {
    return static_cast<std::uint32_t>(
        crc32_combine64(first, second, static_cast<z_off64_t>(secondBytes)));
}

// The block-wise read. A producer thread inflates the sheet and cuts the
// text before a row start tag once a block is long enough, and hands each
// block to the worker pool; the calling thread delivers the parsed blocks in
// order. What the calling thread needs of the producer's findings (the
// sheet's dimension, the opening a single parser repeats) comes in the items.
// A block is cut only where no comment, CDATA section or processing
// instruction can hide a tag; past such a place the rest of the sheet goes
// to one parser on the calling thread, continuing where the blocks stopped.
class ParallelRead {
  public:
    ParallelRead(ZipArchive& zip, const ZipArchive::Entry& entry, const SheetContext& context,
                 SheetSink& sink, const SheetReadOptions& options)
        : zip_(zip),
          entry_(entry),
          context_(context),
          sink_(sink),
          options_(options),
          blockWise_(sink.newBlock() != nullptr),
          pipeline_(WorkerPool::shared()),
          delivery_(sink) {}

    ReadOutcome run() {
        ReadOutcome outcome;
        // The checksum is summed up here from the pieces', taken off the
        // inflating thread, which bounds the whole read.
        if (std::string fault = zip_.openEntry(entry_, true); !fault.empty()) {
            outcome.fault = std::move(fault);
            return outcome;
        }
        std::optional<SideTask> producer;
        try {
            producer.emplace([this] {
                try {
                    produce();
                    pipeline_.finish();
                } catch (...) {  // out of memory: the consumer hears of it after the blocks before
                    pipeline_.fail(std::current_exception());
                }
            });
        } catch (const std::system_error&) {  // no thread to be had: one parser does it all
            zip_.closeEntry();
            return sequentialRead(zip_, entry_, context_, sink_, options_);
        }
        try {
            consume();
        } catch (const std::bad_alloc&) {
            fault_ = std::string(faultText(ReadFault::OutOfMemory));
        } catch (const std::exception& e) {
            fault_ = std::string("无法读取（") + e.what() + "）";
        }
        pipeline_.stop();  // the producer's next add ends it; blocks being parsed are waited for
        producer.reset();
        if (single_) XML_ParserFree(parser_);
        bool checksumOk = zip_.closeEntry(checksum_);
        outcome.fault = fault_;
        outcome.cancelled = fault_.empty() && cancelled_;
        if (outcome.fault.empty() && !outcome.cancelled && !checksumOk)
            outcome.fault = checksumFault(entry_.name);
        if (outcome.fault.empty() && !outcome.cancelled)
            for (const auto& m : merges_) sink_.merged(m);
        return outcome;
    }

  private:
    struct Item {
        enum class Kind { Block, Text, End } kind = Kind::End;
        std::size_t line = 1;  // of the item's first byte in the part
        std::size_t bytes = 0;
        ParsedBlock block;
        std::uint32_t dimensionRows = 0;  // Kind::Block: the head's, 0 when it gave none
        std::string text;                 // Kind::Text: sheet text for the single parser
        bool fromStart = false;           // Kind::Text: no blocks came before
        std::string opening;              // Kind::Text after blocks: what the parser reads first
        std::string fault;                // Kind::End: the inflation failed
        // The checksum of the part's bytes before the item's own that no
        // item carries (the head), and of the item's text (Kind::Text; a
        // block's comes with it).
        std::uint32_t leadChecksum = 0, textChecksum = 0;
        std::size_t leadBytes = 0;
        std::vector<MergedRange> headMerges;  // the first item: those before sheetData
        // Kind::Block, for a sink that takes blocks: its rows as the sink
        // made them (rowsMade), then the last row's number and how many rows
        // held cells; `cells` the room the rows were made in.
        std::unique_ptr<SheetRowBlock> rows;
        bool rowsMade = false;
        std::uint32_t lastRow = 0;
        std::size_t rowsWithCells = 0;
        std::vector<Cell> cells;
    };

    // On a worker: the block's rows made by the sink, unless a row needs the
    // rows before it (one without a number) or is past the limit: those
    // blocks go row by row, which says what is wrong where.
    void makeRows(Item& item) {
        const ParsedBlock& b = item.block;
        item.rowsMade = false;
        if (!blockWise_ || !b.fault.empty()) return;
        for (const auto& r : b.rows)
            if (r.number == 0 || r.number > kMaxSheetRows) return;
        if (item.rows)
            item.rows->clear();
        else
            item.rows = sink_.newBlock();
        item.rowsWithCells = 0;
        for (const auto& r : b.rows) {
            if (r.count == 0) continue;
            sink_.rowInto(*item.rows, r.number, b.cellsOf(r, item.cells));
            ++item.rowsWithCells;
        }
        item.lastRow = b.rows.empty() ? 0 : b.rows.back().number;
        item.rowsMade = true;
    }

    // The text buffers of blocks parsed, for the producer's next blocks:
    // fresh ones would grow (copied at each step) and fault their pages in,
    // block after block. (The parsed blocks' room goes back through the pipeline.)
    std::string spareText() {
        std::lock_guard lock(spareMutex_);
        if (spareTexts_.empty()) return {};
        std::string room = std::move(spareTexts_.back());
        spareTexts_.pop_back();
        return room;
    }
    void keepSpareText(std::string&& room) {
        std::lock_guard lock(spareMutex_);
        if (spareTexts_.size() < WorkerPool::shared().blocksInFlight())
            spareTexts_.push_back(std::move(room));
    }

    // Producer side --------------------------------------------------------

    // The checksum of the bytes before the item that no item carries.
    void takeLead(Item& item) {
        item.headMerges = std::move(head_.merges());
        head_.merges().clear();
        item.leadChecksum = leadChecksum_;
        item.leadBytes = leadBytes_;
        leadChecksum_ = 0;
        leadBytes_ = 0;
    }

    // `afterBlocks`: the first text of a single parser that continues behind
    // the blocks, reading the opening first.
    bool pushText(std::string text, bool fromStart, std::size_t line, bool afterBlocks = false) {
        Item item;
        item.kind = Item::Kind::Text;
        takeLead(item);
        item.textChecksum = checksumOf(text);
        item.text = std::move(text);
        item.fromStart = fromStart;
        if (afterBlocks) item.opening = *opening_;
        item.line = line;
        return pipeline_.add(std::move(item));
    }

    bool pushEnd(std::string fault) {
        Item item;
        item.fault = std::move(fault);
        return pipeline_.add(std::move(item));
    }

    bool pushBlock(std::string text, bool last) {
        Item head;
        head.kind = Item::Kind::Block;
        head.line = line_;
        head.bytes = text.size();
        head.dimensionRows = head_.hasDimension() ? head_.dimensionRows() : 0;
        takeLead(head);
        line_ += countLines(text);
        // (the job is copied into the pool's queue: the text is shared, not copied)
        auto shared = std::make_shared<std::string>(std::move(text));
        return pipeline_.add([this, shared, last, opening = opening_,
                              head = std::make_shared<Item>(std::move(head))](Item& item) {
            ParsedBlock room = std::move(item.block);
            auto rowsRoom = std::move(item.rows);
            auto cellsRoom = std::move(item.cells);
            item = std::move(*head);
            item.block = parseSheetBlock(*opening, *shared, last, context_, options_.maxColumns,
                                         std::move(room));
            item.rows = std::move(rowsRoom);
            item.cells = std::move(cellsRoom);
            makeRows(item);
            item.block.checksum = checksumOf(*shared);
            keepSpareText(std::move(*shared));
        });
    }

    void produce() {
        std::string pending;
        bool headDone = false, single = false;
        const std::size_t block = std::max<std::size_t>(options_.threadBlockBytes, 64);
        const std::size_t maxPending = std::max<std::size_t>(16u << 20, 4 * block);
        for (;;) {
            // inflate straight behind the text not yet handed on
            std::size_t had = pending.size();
            pending.resize(had + static_cast<std::size_t>(kChunk));
            int n = zip_.read(pending.data() + had, kChunk);
            pending.resize(had + static_cast<std::size_t>(std::max(n, 0)));
            if (n < 0) {
                pushEnd(zip_.fault());
                return;
            }
            bool atEnd = n == 0;
            if (single) {
                if (n > 0 && !pushText(std::move(pending), false, 0)) return;
                pending.clear();
                if (atEnd) return;
                continue;
            }
            if (!headDone) {
                std::size_t first = findFirstRow(pending);
                if (first == std::string::npos && !atEnd && pending.size() <= maxPending) continue;
                if (first == std::string::npos ||
                    !head_.parse(std::string_view(pending).substr(0, first))) {
                    // no rows, or a head the blocks cannot repeat: one parser for all,
                    // which sees the head's merged ranges itself
                    head_.merges().clear();
                    if (!pushText(std::move(pending), true, 1)) return;
                    pending.clear();
                    single = true;
                    if (atEnd) return;
                    continue;
                }
                opening_ = std::make_shared<const std::string>(head_.opening());
                pattern_ = head_.rowPattern();
                line_ = 1 + countLines(std::string_view(pending).substr(0, first));
                leadChecksum_ = checksumOf(std::string_view(pending).substr(0, first));
                leadBytes_ = first;
                pending.erase(0, first);
                headDone = true;
            }
            while (!atEnd && pending.size() >= block) {
                std::size_t cut = lastRowStart(pending, pattern_);
                std::string_view piece =
                    std::string_view(pending).substr(0, cut == std::string::npos ? 0 : cut);
                bool hidden = holdsMarkupDeclaration(piece);
                if (cut == std::string::npos && pending.size() <= maxPending) break;
                if (cut == std::string::npos || hidden) {
                    if (!pushText(std::move(pending), false, line_, true)) return;
                    pending.clear();
                    single = true;
                    break;
                }
                // The block keeps the buffer; only the start of the next row moves.
                std::string text = std::move(pending);
                pending = spareText();
                pending.assign(text, cut, std::string::npos);
                text.resize(cut);
                if (!pushBlock(std::move(text), false)) return;
            }
            if (atEnd) {
                if (!single) pushBlock(std::move(pending), true);
                return;
            }
        }
    }

    // Consumer side (the calling thread) ----------------------------------

    // Adds an item's bytes to the checksum of the part, in the part's order.
    void sumUp(const Item& item, std::uint32_t own, std::size_t bytes) {
        checksum_ = combineChecksums(checksum_, item.leadChecksum, item.leadBytes);
        checksum_ = combineChecksums(checksum_, own, bytes);
    }

    void consume() {
        Item item;
        while (pipeline_.next(item)) {
            merges_.insert(merges_.end(), item.headMerges.begin(), item.headMerges.end());
            switch (item.kind) {
                case Item::Kind::Block:
                    if (!deliverBlock(item)) return;
                    pipeline_.recycle(std::move(item));
                    break;
                case Item::Kind::Text:
                    sumUp(item, item.textChecksum, item.text.size());
                    if (!single_) startSingle(item);
                    if (!feed(item.text, false)) return;
                    break;
                case Item::Kind::End:  // the inflation failed
                    fault_ = item.fault;
                    return;
            }
        }
        if (single_) feed({}, true);
    }

    bool deliverBlock(Item& item) {
        const ParsedBlock& b = item.block;
        sumUp(item, b.checksum, item.bytes);
        bytesDone_ += item.bytes;
        if (item.dimensionRows > 0 && !dimensionSent_) {
            sink_.rowEstimate(item.dimensionRows);
            dimensionSent_ = true;
        }
        if (item.rowsMade && !b.rows.empty()) {
            if (!sink_.rows(*item.rows)) {
                cancelled_ = true;
                return false;
            }
            delivery_.taken(item.lastRow, item.rowsWithCells);
        }
        for (const auto& r : item.rowsMade ? std::span<const ParsedBlock::Row>()
                                           : std::span<const ParsedBlock::Row>(b.rows)) {
            if (!delivery_.row(r.number, b.cellsOf(r, rowCells_), {})) {
                if (delivery_.cancelled())
                    cancelled_ = true;
                else
                    fault_ = delivery_.fault();
                return false;
            }
        }
        if (!b.fault.empty()) {
            fault_ = xmlFault(entry_.name, static_cast<unsigned long>(item.line + b.faultLine - 1),
                              b.fault.c_str());
            return false;
        }
        merges_.insert(merges_.end(), b.merges.begin(), b.merges.end());
        if (item.dimensionRows == 0 && bytesDone_ > 0)
            sink_.rowEstimate(static_cast<std::size_t>(static_cast<double>(delivery_.delivered()) *
                                                       static_cast<double>(entry_.uncompressed) /
                                                       static_cast<double>(bytesDone_)));
        return true;
    }

    void startSingle(const Item& first) {
        single_ = true;
        sheet_ =
            std::make_unique<SheetHandler>(delivery_, context_, options_.maxColumns,
                                           first.fromStart ? &sink_ : nullptr, entry_.uncompressed);
        parser_ = XML_ParserCreate(nullptr);
        attachHandler(parser_, *sheet_);
        lineBase_ = first.fromStart ? 0 : first.line - 1;
        if (!first.fromStart) feed(first.opening, false);
    }

    bool feed(std::string_view s, bool final) {
        if (!parser_) {
            fault_ = std::string(faultText(ReadFault::OutOfMemory));
            return false;
        }
        if (XML_Parse(parser_, s.data(), static_cast<int>(s.size()),
                      final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) {
            if (final) merges_.insert(merges_.end(), sheet_->merges.begin(), sheet_->merges.end());
            return true;
        }
        if (sheet_->stopped()) {
            if (sheet_->cancelled)
                cancelled_ = true;
            else
                fault_ = sheet_->fault();
        } else {
            fault_ =
                xmlFault(entry_.name,
                         static_cast<unsigned long>(lineBase_ + XML_GetCurrentLineNumber(parser_)),
                         XML_ErrorString(XML_GetErrorCode(parser_)));
        }
        return false;
    }

    ZipArchive& zip_;
    const ZipArchive::Entry& entry_;
    const SheetContext& context_;
    SheetSink& sink_;
    const SheetReadOptions& options_;
    const bool blockWise_;  // the sink takes blocks of rows

    // producer
    SheetHead head_;
    std::shared_ptr<const std::string> opening_;  // set before the first block, never again
    std::string pattern_;
    std::size_t line_ = 1;
    std::uint32_t leadChecksum_ = 0;
    std::size_t leadBytes_ = 0;

    // spare text buffers, from the workers to the producer
    std::mutex spareMutex_;
    std::vector<std::string> spareTexts_;

    // hand-over; the consumer is the calling thread
    BlockPipeline<Item> pipeline_;

    // consumer
    RowDelivery delivery_;
    std::vector<Cell> rowCells_;
    std::uint64_t bytesDone_ = 0;
    bool dimensionSent_ = false;
    std::vector<MergedRange> merges_;
    bool single_ = false;
    std::unique_ptr<SheetHandler> sheet_;
    XML_Parser parser_ = nullptr;
    std::size_t lineBase_ = 0;
    bool cancelled_ = false;
    std::string fault_;
    std::uint32_t checksum_ = 0;  // of the bytes delivered so far
};

}  // namespace

ReadOutcome readSheetPart(ZipArchive& zip, const ZipArchive::Entry& entry,
                          const SheetContext& context, SheetSink& sink,
                          const SheetReadOptions& options) {
    // Small sheets are not worth the threads.
    if (options.threadBlockBytes == 0 || entry.uncompressed < 4 * options.threadBlockBytes)
        return sequentialRead(zip, entry, context, sink, options);
    return ParallelRead(zip, entry, context, sink, options).run();
}

}  // namespace zor::xlsx
