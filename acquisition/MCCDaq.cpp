#include "acquisition/MCCDaq.h"

#include "acquisition/Presets.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

namespace {

/// Milliseconds the shown position trails the board's.
constexpr double kLatencyMs = 50.0;
/// Scans of PerScan samples the circular buffer holds, in pieces of 4096.
constexpr std::int64_t kBufferPieces = 31;
constexpr std::int32_t kScanOptions = 11;
constexpr std::int32_t kMaxInput = 255;

} // namespace

TMCRecImg::TMCRecImg(IRecHost& host, IMultiWaveObj* target, bool extStop, std::int32_t purpose,
                     IRecPreset* preset, ENotify* owner, IPortReader* port,
                     std::unique_ptr<IPolledAdBoard> board)
    : TRecImg(host, target, extStop, purpose, preset, owner, port), Board(std::move(board))
{
    if (!Preset)
        return;
    Latency = static_cast<std::int32_t>(std::nearbyint(kLatencyMs / Preset->SampleMs()));
    const std::int32_t count = std::min(Preset->NChan(), kMaxChannels);
    for (std::int32_t c = 1; c <= count; ++c) {
        LowChan = std::min(LowChan, Preset->ADChannel(c));
        HighChan = std::max(HighChan, Preset->ADChannel(c));
    }
    PerScan = HighChan - LowChan + 1;
    for (std::int32_t c = 1; c <= count; ++c) {
        NextSample[static_cast<std::size_t>(c)] = Preset->ADChannel(c) - LowChan;
        // Board scans per sample of channel c: DChan counts list positions of NScan a scan.
        Steps[static_cast<std::size_t>(c)] = NScan > 0 ? Preset->DChan(c) / NScan : 0;
    }
    BufTotal = std::int64_t{std::max(PerScan, 0)} * kBufferPieces * kChunkWords;
}

TMCRecImg::~TMCRecImg()
{
    CloseBoard();
}

bool TMCRecImg::OpenBoard()
{
    if (!ConfigureBoard(*Board))
        return false;
    Allocated = Board->AllocateBuffer(BufTotal) == kBoardOk;
    return Allocated;
}

bool TMCRecImg::StartRecording()
{
    // Inputs the board cannot scan (a channel without an input gives -1) stop here.
    if (!Preset || !Board || Total <= 0 || LowChan < 0 || HighChan > kMaxInput || PerScan < 1 ||
        !CheckRecPreset(Preset.Get()))
        return false;
    // The board scans every input at once: a channel can only take every n-th scan.
    for (std::int32_t c = 1; c <= Preset->NChan(); ++c)
        if (Preset->DChan(c) % NScan != 0)
            return false;
    if (!OpenBoard() || !PrepareChannels()) {
        CloseBoard();
        return false;
    }
    Encoding = Board->Encoding();
    if (Encoding.Resolution < 1 || Encoding.Resolution > 16)
        Encoding.Resolution = 16;
    for (std::int32_t c = 1; c <= ChannelCount; ++c)
        if (const double log2Range = Preset->ChannelLog2Range(c); log2Range != 0.0)
            Expansions[static_cast<std::size_t>(c)] = std::make_unique<TLogExpansion>(log2Range);
    PlayPrompt();
    std::int32_t rateHz = static_cast<std::int32_t>(std::nearbyint(1000.0 / Preset->SampleMs()));
    Started = Board->StartScan(LowChan, HighChan, BufTotal, rateHz, kScanOptions) == kBoardOk;
    // A scan that did not start would leave a recording that never ends.
    if (!Started) {
        CloseBoard();
        return false;
    }
    StartDevice();
    return true;
}

void TMCRecImg::ReadChunk(std::int32_t n)
{
    // At most two pieces: up to the end of the circular buffer, then from its start.
    const std::int64_t first = ReadCount % BufTotal;
    const auto head = static_cast<std::int32_t>(std::min<std::int64_t>(n, BufTotal - first));
    Board->CopyOut(Chunk.data(), first, head);
    if (head < n)
        Board->CopyOut(Chunk.data() + head, 0, n - head);
    BoardToCounts({Chunk.data(), static_cast<std::size_t>(n)}, Encoding);
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        const auto index = static_cast<std::size_t>(c);
        const std::int64_t step = std::int64_t{PerScan} * Steps[index];
        // Relative to this chunk; never negative, since a channel's next sample is never
        // behind the reader.
        const std::int64_t offset = NextSample[index] - ReadCount;
        const std::int32_t k = std::min(StridedCount(n, offset, step), Room(c));
        if (k <= 0)
            continue;
        std::int16_t* words = Chunk.data() + offset;
        if (const TLogExpansion* expand = Expansions[index].get())
            for (std::int32_t i = 0; i < k; ++i)
                words[i * step] = (*expand)(words[i * step]);
        Append(c, words, static_cast<std::int32_t>(step), k);
        NextSample[index] += k * step;
    }
    ReadCount += n;
}

bool TMCRecImg::ReadNew()
{
    std::int64_t count = 0;
    if (Board->GetCount(count) != kBoardOk || count <= ReadCount)
        return true;
    if (count - ReadCount > BufTotal) {
        // The board has overwritten samples not yet read: what was read stays, contiguous.
        AddLost(count - ReadCount - BufTotal);
        return false;
    }
    const std::int32_t chunk = PerScan * (kChunkWords / PerScan);
    while (ReadCount < count && !AllFull())
        ReadChunk(static_cast<std::int32_t>(std::min<std::int64_t>(count - ReadCount, chunk)));
    return true;
}

bool TMCRecImg::AllFull()
{
    for (std::int32_t c = 1; c <= ChannelCount; ++c)
        if (Room(c) > 0)
            return false;
    return true;
}

void TMCRecImg::Tick()
{
    if (IsFreed() || !Started)
        return;
    if (!ReadNew()) {
        SetKeepPace();
        StopRecording();
        return;
    }
    if (AllFull()) {
        ExtStop = false;
        StopRecording();
        return;
    }
    if (ExtStop) {
        std::uint8_t aux = 0;
        TWaveImg* first = ChannelImage(1);
        if (Board->ReadAuxPort(aux) == kBoardOk && (aux & 1) != 0 && first != nullptr &&
            first->GetFilled() * Period > Preset->DspSec() * 1000.0) {
            ExtStop = false;
            StopRecording();
            return;
        }
    }
    TRecImg::Tick();
}

void TMCRecImg::StopRecording()
{
    // Never inside the step that asks: the free runs from the event loop.
    RequestFree();
}

std::int64_t TMCRecImg::DevicePosition()
{
    std::int64_t count = 0;
    if (!Board || PerScan < 1 || Board->GetCount(count) != kBoardOk)
        return 0;
    return count / PerScan - Latency;
}

void TMCRecImg::CloseBoard()
{
    if (!Board)
        return;
    if (Started)
        Board->StopScan();
    Started = false;
    if (Allocated)
        Board->FreeBuffer();
    Allocated = false;
}

void TMCRecImg::FreeDevice()
{
    CloseBoard();
    if (Losses().KeepPace)
        Host.ShowMessage(kKeepPaceText);
}

} // namespace vk27
