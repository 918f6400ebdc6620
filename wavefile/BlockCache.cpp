/*
 * Serves file bytes in aligned blocks held in a few slots under one lock. A miss reads through the
 * caller's stream into the least recently used slot, and the clock counts lookups, not time.
 * Readers share ownership of a block, so replacing a slot cannot take bytes from a reader that
 * still holds them.
 */
#include "wavefile/BlockCache.h"

#include <algorithm>

namespace vk27 {

TBlockCache::TBlockCache(std::int32_t capacity) : Capacity(std::clamp(capacity, 1, kMaxBlocks)) {}

std::shared_ptr<const TFileBlock> TBlockCache::Get(TByteStream& stream, std::int64_t position)
{
    if (position < 0)
        return nullptr;
    // With blocks of 1048576 bytes, position 1500000 lies in the block that starts at 1048576.
    const std::int64_t start = position - position % kBlockBytes;
    std::lock_guard<std::mutex> guard(Lock);
    ++Clock;
    TEntry* oldest = &Entries[0];
    for (std::int32_t i = 0; i < Capacity; ++i) {
        TEntry& entry = Entries[static_cast<std::size_t>(i)];
        if (entry.Block && entry.Block->Start == start) {
            entry.LastUse = Clock;
            return entry.Block;
        }
        if (!entry.Block || entry.LastUse < oldest->LastUse)
            oldest = &entry;
    }
    if (start >= stream.Size() || !stream.Seek(start))
        return nullptr;
    // A block no reader holds any more is overwritten in place: fresh memory for every block
    // of a long file costs more than the copy.
    std::shared_ptr<TFileBlock> block =
        oldest->Block && oldest->Block.use_count() == 1 ? oldest->Block : std::make_shared<TFileBlock>();
    // Emptied before the read: if the file ends before position, no slot claims bytes that were
    // overwritten.
    oldest->Block.reset();
    block->Start = start;
    block->Bytes.resize(static_cast<std::size_t>(std::min(kBlockBytes, stream.Size() - start)));
    std::int64_t got = 0;
    stream.Read(block->Bytes.data(), static_cast<std::int64_t>(block->Bytes.size()), got);
    block->Bytes.resize(static_cast<std::size_t>(got));
    if (position - start >= got)
        return nullptr;
    oldest->Block = block;
    oldest->LastUse = Clock;
    return block;
}

} // namespace vk27
