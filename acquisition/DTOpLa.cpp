/*
 * Runs a recording on a board that fills buffers lent to it. StartRecording opens and configures
 * the board, lays out the channels and queues the buffers before starting it. From then on
 * messages drive the work: each done buffer is converted, split into channels and queued again
 * until Queued reaches Total, while an end message requests the release. Outstanding counts the
 * buffers lent out, and CloseBoard uses it to take them back before the driver goes.
 */
#include "acquisition/DTOpLa.h"

#include "acquisition/Presets.h"
#include "text/Numbers.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

namespace {

constexpr std::int32_t kMaxBufSamples = 4096;
constexpr std::int32_t kMinBufSamples = 64;
/// Milliseconds of data per buffer and channel.
constexpr double kBufferMs = 60.0;
/// Milliseconds the shown position trails the samples delivered.
constexpr double kLatencyMs = 50.0;
constexpr std::int32_t kMaxBuffers = 128;
/// Board names that end so sample their inputs differentially.
constexpr std::string_view kDifferentialSuffix = "dif";

// The negated test also catches a nan period. The quotient is capped before the cast, since a tiny
// period could give a value too large for an int32.
std::int32_t RoundPeriods(double ms, double periodMs)
{
    if (!(periodMs > 0.0))
        return 0;
    return static_cast<std::int32_t>(std::min(std::nearbyint(ms / periodMs), double{kMaxBufSamples}));
}

} // namespace

// At a period of 1 ms and 4 inputs this gives 60 * 4 = 240. At 0.1 ms and 7 inputs, 4200 is cut to
// 7 * 585 = 4095, the most whole scans that fit. At 10 ms and 3 inputs, 18 is raised to 66, the
// first multiple of 3 not below 64. Whole scans matter because the channel offsets are applied
// afresh from the start of each buffer.
std::int32_t BoardBufSamples(double periodMs, std::int32_t nScan)
{
    if (nScan < 1 || nScan > kMaxBufSamples)
        return 0;
    std::int64_t samples = std::int64_t{RoundPeriods(kBufferMs, periodMs)} * nScan;
    if (samples > kMaxBufSamples)
        samples = nScan * (kMaxBufSamples / nScan);
    if (samples < kMinBufSamples)
        samples = (kMinBufSamples + nScan - 1) / nScan * nScan;
    return static_cast<std::int32_t>(samples);
}

std::int32_t ChannelAtEntry(IRecPreset* preset, std::int32_t entry)
{
    const std::int32_t count = preset->NChan();
    for (std::int32_t c = 1; c <= count; ++c) {
        // A channel with first 2 and step 4 owns entries 2, 6, 10 and so on. A step below 1 is
        // skipped, which also keeps the remainder from dividing by zero.
        const std::int32_t first = preset->OChan(c), step = preset->DChan(c);
        if (step >= 1 && entry >= first && (entry - first) % step == 0)
            return c;
    }
    return count;
}

TDTRecImg::TDTRecImg(IRecHost& host, IMultiWaveObj* target, bool extStop, std::int32_t purpose,
                     IRecPreset* preset, ENotify* owner, IPortReader* port,
                     std::unique_ptr<IQueuedAdBoard> board)
    : TRecImg(host, target, extStop, purpose, preset, owner, port), Board(std::move(board))
{
    // BufSamples then stays 0, and StartRecording refuses to run.
    if (!Preset)
        return;
    Latency = static_cast<std::int32_t>(std::nearbyint(kLatencyMs / Preset->SampleMs()));
    BufSamples = BoardBufSamples(Period, NScan);
}

TDTRecImg::~TDTRecImg()
{
    CloseBoard();
}

bool TDTRecImg::StartRecording()
{
    if (!Preset || !Board || Total <= 0 || BufSamples <= 0 || !CheckRecPreset(Preset.Get()))
        return false;
    // A channel's first position must lie within its step, or its stride reads past the scan.
    for (std::int32_t c = 1; c <= Preset->NChan(); ++c)
        if (Preset->OChan(c) > Preset->DChan(c))
            return false;
    // OpenBoard can fail halfway. CloseBoard goes by the two open flags, so it undoes just the
    // steps that succeeded.
    if (!OpenBoard() || !PrepareChannels()) {
        CloseBoard();
        return false;
    }
    PlayPrompt();
    if (!StartQueue()) {
        CloseBoard();
        return false;
    }
    StartDevice();
    return true;
}

bool TDTRecImg::OpenBoard()
{
    char name[256];
    Preset->ADName(name, sizeof name);
    std::string device = name;
    const bool differential =
        device.size() >= kDifferentialSuffix.size() && device.ends_with(kDifferentialSuffix);
    // The suffix is only a marker for the input type; the driver gets the name without it.
    if (differential)
        device.resize(device.size() - kDifferentialSuffix.size());
    if (Board->Initialize(device) != kBoardOk)
        return false;
    DriverOpen = true;
    if (Board->OpenAdSubsystem() != kBoardOk)
        return false;
    SubsystemOpen = true;
    Board->SetContinuous();
    Board->SetChannelType(differential);
    Board->SetChannelListSize(NScan);
    // Entries count from 1 in the preset and from 0 on the board.
    for (std::int32_t e = 1; e <= NScan; ++e) {
        const std::int32_t c = ChannelAtEntry(Preset.Get(), e);
        Board->SetChannelListEntry(e - 1, Preset->ADChannel(c), static_cast<double>(Preset->ChannelGain(c)));
    }
    // The clock counts conversions, and channel 1 recurs every DChan(1) of them. With a step of 4
    // and 0.1 ms per sample that is 40000 Hz; the read-back below inverts the same formula.
    Board->SetClockFrequency(Preset->DChan(1) * 1000.0 / Preset->SampleMs());
    Board->SetSoftwareTrigger();
    // Falls back from two DMA channels to one, then to none.
    if (Board->SetDmaUsage(2) != kBoardOk && Board->SetDmaUsage(1) != kBoardOk)
        Board->SetDmaUsage(0);
    // The sink may run on any thread, so it only posts the code. It captures the host and not this
    // recorder, whose state it must not touch.
    Board->SetMessageSink([host = &Host](std::int32_t code) { host->Post(code); });
    if (Board->Configure() != kBoardOk)
        return false;
    std::int32_t bits = 0;
    // A resolution the conversion cannot scale is a board that did not answer.
    Encoding.Resolution = Board->GetResolution(bits) == kBoardOk && bits >= 1 && bits <= 16 ? bits : 12;
    bool twos = false;
    Encoding.TwosComplement = Board->GetEncoding(twos) == kBoardOk && twos;
    double hz = 0.0;
    // The board's divider may have moved the rate: the channels are laid out at the real one.
    if (Board->GetClockFrequency(hz) == kBoardOk && hz > 0.0 && std::isfinite(hz))
        Preset->SetSampleMs(Preset->DChan(1) * 1000.0 / hz);
    return true;
}

bool TDTRecImg::StartQueue()
{
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        Offsets[static_cast<std::size_t>(c)] = Preset->OChan(c) - 1;
        Steps[static_cast<std::size_t>(c)] = Preset->DChan(c);
        const double log2Range = Preset->ChannelLog2Range(c);
        if (log2Range != 0.0)
            Expansions[static_cast<std::size_t>(c)] = std::make_unique<TLogExpansion>(log2Range);
    }
    const std::int32_t scansPerBuffer = BufSamples / NScan;
    // Rounded up so that the last partial buffer is covered: 240 samples of 4 inputs are 60 scans,
    // and a Total of 1000 needs 17 buffers.
    const std::int32_t count =
        std::min<std::int32_t>(kMaxBuffers, (Total + scansPerBuffer - 1) / scansPerBuffer);
    // Sized once, before any address is handed out: the board keeps pointers to these elements,
    // and a later resize could move them.
    Buffers.resize(static_cast<std::size_t>(count));
    while (Outstanding < count && Queued < Total) {
        TBoardBuffer& buffer = Buffers[static_cast<std::size_t>(Outstanding)];
        buffer.Words.assign(static_cast<std::size_t>(BufSamples), 0);
        ++Outstanding;
        Board->PutBuffer(&buffer);
        Queued += scansPerBuffer;
    }
    return Board->Start() == kBoardOk;
}

void TDTRecImg::HandleMessage(std::int32_t code)
{
    if (code == kBoardBufferDone) {
        ProcessBuffer();
        return;
    }
    if (code < kBoardMessageFirst || code > kBoardMessageLast) {
        TRecImg::HandleMessage(code);
        return;
    }
    // The first end message decides; later ones must not overwrite its code or request the release
    // twice.
    if (EndCode != 0 || IsFreed())
        return;
    EndCode = code;
    if (code != kBoardQueueDone && code != kBoardQueueStopped)
        Board->Abort();
    RequestFree();
}

void TDTRecImg::ProcessBuffer()
{
    // After one failed call further buffers are ignored, and FreeDevice reports the error.
    if (Error != 0 || IsFreed())
        return;
    TBoardBuffer* buffer = nullptr;
    Error = Board->GetBuffer(buffer);
    if (Error != 0 || buffer == nullptr)
        return;
    // The count comes from the board, so it is held within the buffer before it bounds the loops
    // below.
    const std::int32_t valid = std::clamp(buffer->Valid, 0, static_cast<std::int32_t>(buffer->Words.size()));
    std::int16_t* words = buffer->Words.data();
    BoardToCounts({words, static_cast<std::size_t>(valid)}, Encoding);
    for (std::int32_t c = 1; c <= ChannelCount; ++c) {
        const std::int32_t offset = Offsets[static_cast<std::size_t>(c)],
                           step = Steps[static_cast<std::size_t>(c)];
        // Limited to the room left in the channel, as the last buffer may hold more than was asked
        // for.
        const std::int32_t k = std::min(StridedCount(valid, offset, step), Room(c));
        if (const TLogExpansion* expand = Expansions[static_cast<std::size_t>(c)].get())
            for (std::int32_t i = 0; i < k; ++i)
                words[offset + i * step] = (*expand)(words[offset + i * step]);
        Append(c, words + offset, step, k);
    }
    // A buffer queued again stays outstanding, so the count drops only when it is kept back.
    if (Queued < Total) {
        Error = Board->PutBuffer(buffer);
        Queued += BufSamples / NScan;
        return;
    }
    --Outstanding;
}

void TDTRecImg::StopRecording()
{
    // Makes ProcessBuffer see the target as reached, so no buffer is queued again.
    Total = Queued;
    // The first request lets the board finish its buffer, and its end message then frees the
    // recorder. A second request, or one with no buffer out, aborts and frees at once.
    if (Outstanding > 0 && Running) {
        Board->Stop();
        Running = false;
        return;
    }
    Board->Abort();
    RequestFree();
}

std::int64_t TDTRecImg::DevicePosition()
{
    // The index of the newest sample less the latency: 1000 filled and a latency of 100 give 899.
    TWaveImg* first = ChannelImage(1);
    return (first != nullptr ? first->GetFilled() : 0) - 1 - Latency;
}

void TDTRecImg::Tick()
{
    if (Board && !IsFreed())
        Board->Service();
    TRecImg::Tick();
}

void TDTRecImg::CloseBoard()
{
    if (!Board)
        return;
    if (SubsystemOpen) {
        // Flushing turns queued buffers into done ones, which the loop can then collect, so the
        // board gives them up before the subsystem and the driver are released.
        Board->FlushBuffers();
        for (; Outstanding > 0; --Outstanding) {
            TBoardBuffer* buffer = nullptr;
            if (Board->GetBuffer(buffer) != kBoardOk)
                break;
        }
        Board->ReleaseSubsystem();
        SubsystemOpen = false;
    }
    if (DriverOpen) {
        Board->Terminate();
        DriverOpen = false;
    }
}

void TDTRecImg::FreeDevice()
{
    // The board is closed before any message is shown. The end code and the call error are
    // independent, so both may be reported.
    CloseBoard();
    if (EndCode == kBoardOverrun) {
        SetKeepPace();
        Host.ShowMessage(kKeepPaceText);
    } else if (EndCode != 0 && EndCode != kBoardQueueDone && EndCode != kBoardQueueStopped) {
        Host.ShowMessage("Termination error " + FormatInt(EndCode - 1024));
    }
    if (Error != 0)
        Host.ShowMessage("A/D error " + FormatInt(Error));
}

} // namespace vk27
