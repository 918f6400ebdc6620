// The blocks of one file shared by the readers of its channels. In an interleaved file every
// channel's samples lie in every block, so readers that move through the file together (the
// plots fill their channels in turn) read each block from the file once instead of once per
// channel.
#pragma once

#include "wavefile/ByteStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vk27 {

/// The bytes of the file at [Start, Start + Bytes.size()); never changed once read.
struct TFileBlock {
    std::int64_t Start = 0;
    std::vector<std::uint8_t> Bytes;
};

class TBlockCache {
public:
    /// Bytes per block: a multiple of 2, so that a word never straddles two blocks.
    static constexpr std::int64_t kBlockBytes = 1 << 18;
    static constexpr std::int32_t kMaxBlocks = 8;

    /// Keeps at most capacity blocks (clamped to 1..kMaxBlocks): one per channel is enough
    /// for channels that move together.
    explicit TBlockCache(std::int32_t capacity);

    /// The block holding byte position of the file, read through stream when it is not held;
    /// nil when the file ends before position. Safe to call from several threads.
    std::shared_ptr<const TFileBlock> Get(TByteStream& stream, std::int64_t position);

private:
    struct TEntry {
        std::shared_ptr<TFileBlock> Block;
        std::uint64_t LastUse = 0;
    };

    std::mutex Lock;
    std::array<TEntry, kMaxBlocks> Entries;
    std::int32_t Capacity;
    std::uint64_t Clock = 0;
};

} // namespace vk27
