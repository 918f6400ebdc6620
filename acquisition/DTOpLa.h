// The queued-board recorder: a board that fills buffers of about 60 ms handed to it, up to 128
// ahead, and reports each by a message; every done buffer is converted in place and each
// channel's samples appended with the channel's stride.
#pragma once

#include "acquisition/AdBoard.h"
#include "acquisition/LogInput.h"
#include "acquisition/RecImg.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

/// Samples per board buffer: about 60 ms of every scanned channel, at most 4096, whole scans,
/// at least 64.
[[nodiscard]] std::int32_t BoardBufSamples(double periodMs, std::int32_t nScan);

/// The channel whose samples channel-list entry e (1..NScan) holds: the first c whose positions
/// OChan(c), OChan(c) + DChan(c), ... reach e; the last channel when none does.
[[nodiscard]] std::int32_t ChannelAtEntry(IRecPreset* preset, std::int32_t entry);

class TDTRecImg : public TRecImg {
public:
    TDTRecImg(IRecHost& host, IMultiWaveObj* target, bool extStop, std::int32_t purpose, IRecPreset* preset,
              ENotify* owner, IPortReader* port, std::unique_ptr<IQueuedAdBoard> board);

    void HandleMessage(std::int32_t code) override;

    std::int32_t GetBufSamples() const { return BufSamples; }
    std::int32_t GetEndCode() const { return EndCode; }
    std::int32_t GetError() const { return Error; }
    std::int32_t GetResolution() const { return Encoding.Resolution; }

protected:
    ~TDTRecImg();

    bool StartRecording() override;
    void StopRecording() override;
    std::int64_t DevicePosition() override;
    void Tick() override;
    void FreeDevice() override;

private:
    bool OpenBoard();
    bool StartQueue();
    void ProcessBuffer();
    void CloseBoard();

    std::unique_ptr<IQueuedAdBoard> Board;
    bool DriverOpen = false;
    bool SubsystemOpen = false;
    std::int32_t EndCode = 0;
    std::int32_t Error = 0;
    bool Running = true;
    TBoardEncoding Encoding;
    std::array<std::int32_t, kMaxChannels + 1> Offsets{};
    std::array<std::int32_t, kMaxChannels + 1> Steps{};
    std::array<std::unique_ptr<TLogExpansion>, kMaxChannels + 1> Expansions; // nil: linear input
    std::int32_t BufSamples = 0;
    std::int32_t Latency = 0;
    std::int32_t Outstanding = 0;
    std::int32_t Queued = 0;
    std::vector<TBoardBuffer> Buffers; // up to 128, allocated before the board starts
};

} // namespace vk27
