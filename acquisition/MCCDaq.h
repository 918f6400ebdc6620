// The polled-board recorder: the board scans in the background into its circular buffer, and
// every display step reads what is new, until it has caught up, and appends each channel's
// samples. A writer that laps the reader ends the run and says so.
#pragma once

#include "acquisition/AdBoard.h"
#include "acquisition/LogInput.h"
#include "acquisition/RecImg.h"

#include <array>
#include <memory>

namespace vk27 {

inline constexpr const char* kNotConfiguredText = "A/D not correctly configured: ";

class TMCRecImg : public TRecImg {
public:
    TMCRecImg(IRecHost& host, IMultiWaveObj* target, bool extStop, std::int32_t purpose, IRecPreset* preset,
              ENotify* owner, IPortReader* port, std::unique_ptr<IPolledAdBoard> board);

    /// Makes the board ready; the record dialog also probes a board with it.
    static bool ConfigureBoard(IPolledAdBoard& board) { return board.Configure() == kBoardOk; }

    std::int64_t GetBufTotal() const { return BufTotal; }
    std::int32_t GetPerScan() const { return PerScan; }

protected:
    ~TMCRecImg();

    bool StartRecording() override;
    void StopRecording() override;
    std::int64_t DevicePosition() override;
    void Tick() override;
    void FreeDevice() override;

private:
    bool OpenBoard();
    /// Reads the board's new samples into the channels; false when the writer lapped the reader.
    bool ReadNew();
    /// One chunk of n words from the reader's position.
    void ReadChunk(std::int32_t n);
    bool AllFull();
    void CloseBoard();

    /// Words one chunk moves at most.
    static constexpr std::int32_t kChunkWords = 4096;

    std::unique_ptr<IPolledAdBoard> Board;
    bool Allocated = false;
    bool Started = false;
    std::int32_t HighChan = -1;
    std::int32_t LowChan = 256;
    std::int32_t PerScan = 0;
    std::int32_t Latency = 0;
    std::int64_t BufTotal = 0;
    /// Samples read since the start; the circular index is this modulo BufTotal.
    std::int64_t ReadCount = 0;
    /// The next sample of channel c, counted like ReadCount.
    std::array<std::int64_t, kMaxChannels + 1> NextSample{};
    std::array<std::int32_t, kMaxChannels + 1> Steps{};
    std::array<std::unique_ptr<TLogExpansion>, kMaxChannels + 1> Expansions;
    TBoardEncoding Encoding;
    std::array<std::int16_t, kChunkWords> Chunk{};
};

} // namespace vk27
