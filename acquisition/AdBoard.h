// Our own layer over laboratory acquisition boards, in the two kinds the recorders know: a
// queued board that fills buffers handed to it and reports each by a message (TDTRecImg), and a
// polled board that scans into a circular buffer the recorder reads (TMCRecImg). Boards are
// found by name in a registry; SimAdBoard.h registers simulated ones.
#pragma once

#include "acquisition/RecConvert.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

/// Result of a board call: 0 done, anything else the board's error code.
using TBoardStatus = std::int32_t;
inline constexpr TBoardStatus kBoardOk = 0;

/// Messages of a queued board, in the range 1124..1136.
inline constexpr std::int32_t kBoardMessageFirst = 1124;
inline constexpr std::int32_t kBoardMessageLast = 1136;
inline constexpr std::int32_t kBoardOverrun = 1126;      ///< the board fell behind
inline constexpr std::int32_t kBoardBufferDone = 1127;   ///< a buffer is done
inline constexpr std::int32_t kBoardQueueDone = 1128;    ///< ran out of buffers: a normal end
inline constexpr std::int32_t kBoardQueueStopped = 1130; ///< stopped on request: a normal end

/// Samples a queued board fills: owned by the recorder, lent to the board while queued.
struct TBoardBuffer {
    std::vector<std::int16_t> Words; ///< the board's words, converted in place afterwards
    std::int32_t Valid = 0;          ///< words the board filled
};

/// Reports a queued board's messages; called on any thread.
using TBoardMessageSink = std::function<void(std::int32_t code)>;

/// A board that fills queued buffers. Calls are made in the order a recorder configures it.
class IQueuedAdBoard {
public:
    virtual ~IQueuedAdBoard() = default;

    virtual TBoardStatus Initialize(const std::string& device) = 0;
    virtual TBoardStatus OpenAdSubsystem() = 0;
    /// Continuous data flow into queued buffers, without wrapping round to the first.
    virtual TBoardStatus SetContinuous() = 0;
    virtual TBoardStatus SetChannelType(bool differential) = 0;
    virtual TBoardStatus SetChannelListSize(std::int32_t entries) = 0;
    /// Entry 0..entries-1 converts input at gain.
    virtual TBoardStatus SetChannelListEntry(std::int32_t entry, std::int32_t input, double gain) = 0;
    /// The internal clock at hz conversions per second.
    virtual TBoardStatus SetClockFrequency(double hz) = 0;
    virtual TBoardStatus SetSoftwareTrigger() = 0;
    /// DMA channels to use (2, 1, 0).
    virtual TBoardStatus SetDmaUsage(std::int32_t channels) = 0;
    virtual TBoardStatus SetMessageSink(TBoardMessageSink sink) = 0;
    virtual TBoardStatus Configure() = 0;
    virtual TBoardStatus GetResolution(std::int32_t& bits) = 0;
    virtual TBoardStatus GetEncoding(bool& twosComplement) = 0;
    /// The clock the board really runs at, which its divider may have moved.
    virtual TBoardStatus GetClockFrequency(double& hz) = 0;
    virtual TBoardStatus PutBuffer(TBoardBuffer* buffer) = 0;
    /// The oldest done buffer.
    virtual TBoardStatus GetBuffer(TBoardBuffer*& buffer) = 0;
    virtual TBoardStatus Start() = 0;
    /// Ends the run after the buffer being filled; its end message follows.
    virtual TBoardStatus Stop() = 0;
    virtual TBoardStatus Abort() = 0;
    /// Every buffer still queued becomes done.
    virtual TBoardStatus FlushBuffers() = 0;
    virtual TBoardStatus ReleaseSubsystem() = 0;
    virtual TBoardStatus Terminate() = 0;
    /// User-interface thread, once a display step: a board without a thread of its own reports
    /// here what its clock has done. Real drivers do nothing.
    virtual void Service() = 0;
};

/// A board that scans continuously into a circular buffer of its own.
class IPolledAdBoard {
public:
    virtual ~IPolledAdBoard() = default;

    /// Makes the board ready and its auxiliary port a digital input.
    virtual TBoardStatus Configure() = 0;
    virtual TBoardStatus AllocateBuffer(std::int64_t samples) = 0;
    virtual TBoardEncoding Encoding() = 0;
    /// Scans inputs lowChan..highChan at rateHz scans per second (the rate the board really
    /// runs at comes back) into the circular buffer of samples words, in the background.
    virtual TBoardStatus StartScan(std::int32_t lowChan, std::int32_t highChan, std::int64_t samples,
                                   std::int32_t& rateHz, std::int32_t options) = 0;
    /// Samples written since the start.
    virtual TBoardStatus GetCount(std::int64_t& count) = 0;
    /// Copies n words of the circular buffer from index first (no wrap inside one call).
    virtual TBoardStatus CopyOut(std::int16_t* destination, std::int64_t first, std::int32_t n) = 0;
    virtual TBoardStatus ReadAuxPort(std::uint8_t& value) = 0;
    virtual TBoardStatus StopScan() = 0;
    virtual void FreeBuffer() = 0;
};

enum class TBoardKind { Queued, Polled };

struct TAdBoardEntry {
    std::string Name;
    TBoardKind Kind = TBoardKind::Queued;
    std::function<std::unique_ptr<IQueuedAdBoard>()> MakeQueued; ///< for Queued
    std::function<std::unique_ptr<IPolledAdBoard>()> MakePolled; ///< for Polled
};

/// The boards a program knows, by name.
class TAdBoardRegistry {
public:
    /// A second entry of a name replaces the first.
    void Register(TAdBoardEntry entry);
    /// Nil when none has that name.
    const TAdBoardEntry* Find(const std::string& name) const;
    /// The first board of a kind; nil when there is none.
    const TAdBoardEntry* FirstOf(TBoardKind kind) const;
    const std::vector<TAdBoardEntry>& Entries() const { return Boards; }

private:
    std::vector<TAdBoardEntry> Boards;
};

} // namespace vk27
