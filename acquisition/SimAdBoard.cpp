/*
 * Imitates a queued and a polled acquisition board whose samples are computed from the clock
 * instead of measured. No thread runs here: the queued board converts what is due when Service or
 * Stop is called, the polled board when GetCount is called. Both ask DueSamples how far the clock
 * has come and SimWord for each word, so a word depends only on the setup, the input and the scan
 * number. Queued buffers travel from Ready through Service to Done, and each completed one is
 * announced through the sink; the polled board writes into a single ring buffer.
 */
#include "acquisition/SimAdBoard.h"

#include "text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk27 {

namespace {

/// Ramps of neighbouring inputs start this many steps apart, so that a mixed-up channel shows.
constexpr std::int64_t kRampInputSpacing = 97;

/// Board samples due by now at rateHz since start.
std::int64_t DueSamples(IPerfCounter& clock, std::int64_t start, double rateHz)
{
    // An unreadable clock or a rate of zero counts as nothing due, so the board simply makes no
    // progress. With a 10000 Hz counter, 5000 ticks at 8000 Hz give 0.5 * 8000 = 4000 samples.
    std::int64_t now = start;
    const std::int64_t frequency = clock.Frequency();
    if (!clock.Read(now) || frequency <= 0 || rateHz <= 0.0)
        return 0;
    return static_cast<std::int64_t>(std::floor(static_cast<double>(now - start) / frequency * rateHz));
}

} // namespace

// Computes a signed value, limits it to the resolution's range and then encodes it. For a ramp at
// 12 bits, input 1 at scan 0 gives 97 - 2048 = -1951; offset binary stores that as 97, two's
// complement as 2145.
std::uint16_t SimWord(const TSimBoardSetup& setup, std::int32_t input, std::int64_t scan)
{
    const std::int32_t bits = std::clamp(setup.Encoding.Resolution, 1, 16);
    const std::int64_t full = std::int64_t{1} << bits;
    const std::int64_t half = full / 2;
    // An input without an entry gets a default TSimInput, which is a ramp.
    const TSimInput signal = input >= 0 && static_cast<std::size_t>(input) < setup.Inputs.size()
                                 ? setup.Inputs[static_cast<std::size_t>(input)]
                                 : TSimInput{};
    std::int64_t value = 0;
    switch (signal.Shape) {
    case TSimShape::Ramp:
        value = (input * kRampInputSpacing + scan) % full - half;
        break;
    case TSimShape::Sine:
        value = static_cast<std::int64_t>(std::nearbyint(
            signal.Level * static_cast<double>(half - 1) *
            std::sin(2.0 * std::numbers::pi * signal.CyclesPerScan * static_cast<double>(scan))));
        break;
    case TSimShape::Constant:
        value = static_cast<std::int64_t>(signal.Level);
        break;
    }
    // A sine level above 1 or a large constant is cut off at the range's ends here, so it cannot
    // wrap round to the other sign.
    value = std::clamp(value, -half, half - 1);
    // The mask keeps only the resolution's bits and does not extend the sign: -1 at 12 bits
    // becomes 4095.
    const std::int64_t word = setup.Encoding.TwosComplement ? (value & (full - 1)) : value + half;
    return static_cast<std::uint16_t>(word);
}

// Divides the master clock by a whole number of at least 1, so the result never exceeds the master
// rate. A 1000000 Hz master asked for 44100 Hz divides by 23 and runs at about 43478.26 Hz.
double SimClockRate(double masterHz, double hz)
{
    if (masterHz <= 0.0 || hz <= 0.0)
        return hz;
    const double divider = std::max(std::nearbyint(masterHz / hz), 1.0);
    return masterHz / divider;
}

TBoardStatus TSimQueuedBoard::Logged(std::string call, TBoardStatus status)
{
    Log.push_back(std::move(call));
    return status;
}

void TSimQueuedBoard::Post(std::int32_t code)
{
    if (Sink)
        Sink(code);
}

TBoardStatus TSimQueuedBoard::Initialize(const std::string& device)
{
    return Logged("Initialize " + device, Setup.Faults.Initialize);
}

TBoardStatus TSimQueuedBoard::SetChannelType(bool differential)
{
    return Logged(differential ? "SetChannelType differential" : "SetChannelType single-ended");
}

TBoardStatus TSimQueuedBoard::SetChannelListSize(std::int32_t entries)
{
    if (entries < 1)
        return Logged("SetChannelListSize " + FormatInt(entries), 1);
    // Setting the size discards earlier entries; each one reads input 0 until SetChannelListEntry
    // changes it.
    ListInputs.assign(static_cast<std::size_t>(entries), 0);
    return Logged("SetChannelListSize " + FormatInt(entries));
}

// Entries count from 0 and must lie within the size set before. The gain goes into the log only
// and does not scale the signal.
TBoardStatus TSimQueuedBoard::SetChannelListEntry(std::int32_t entry, std::int32_t input, double gain)
{
    const std::string call =
        "SetChannelListEntry " + FormatInt(entry) + " " + FormatInt(input) + " " + FormatReal(gain, 0, 0);
    if (entry < 0 || static_cast<std::size_t>(entry) >= ListInputs.size())
        return Logged(call, 1);
    ListInputs[static_cast<std::size_t>(entry)] = input;
    return Logged(call);
}

TBoardStatus TSimQueuedBoard::SetClockFrequency(double hz)
{
    // The log shows the rate asked for, while ClockHz holds the rate the divider allows, which
    // GetClockFrequency then reports.
    ClockHz = SimClockRate(Setup.MasterClockHz, hz);
    return Logged("SetClockFrequency " + FormatReal(hz, 0, 3));
}

TBoardStatus TSimQueuedBoard::SetDmaUsage(std::int32_t channels)
{
    // A count above MaxDma is refused and leaves Dma as it was; with the default of 2, a request
    // for 3 fails.
    if (channels > MaxDma)
        return Logged("SetDmaUsage " + FormatInt(channels), 1);
    Dma = channels;
    return Logged("SetDmaUsage " + FormatInt(channels));
}

TBoardStatus TSimQueuedBoard::SetMessageSink(TBoardMessageSink sink)
{
    Sink = std::move(sink);
    return Logged("SetMessageSink");
}

TBoardStatus TSimQueuedBoard::Configure()
{
    return Logged("Configure", Setup.Faults.Configure);
}

TBoardStatus TSimQueuedBoard::GetResolution(std::int32_t& bits)
{
    bits = Setup.Encoding.Resolution;
    return Logged("GetResolution");
}

TBoardStatus TSimQueuedBoard::GetEncoding(bool& twosComplement)
{
    twosComplement = Setup.Encoding.TwosComplement;
    return Logged("GetEncoding");
}

TBoardStatus TSimQueuedBoard::GetClockFrequency(double& hz)
{
    hz = ClockHz;
    return Logged("GetClockFrequency");
}

// The queue keeps the bare pointer, so the caller's buffer must stay alive while the board holds
// it.
TBoardStatus TSimQueuedBoard::PutBuffer(TBoardBuffer* buffer)
{
    if (buffer == nullptr || buffer->Words.empty())
        return 1;
    buffer->Valid = 0;
    Ready.push_back(buffer);
    return kBoardOk;
}

TBoardStatus TSimQueuedBoard::GetBuffer(TBoardBuffer*& buffer)
{
    // Every call counts, even one that finds no buffer. With GetBufferAfter at 3, the first two
    // calls work normally and all later ones fail, leaving finished buffers in Done.
    ++GetBufferCalls;
    if (Setup.Faults.GetBufferAfter > 0 && GetBufferCalls >= Setup.Faults.GetBufferAfter)
        return Setup.Faults.GetBufferError;
    if (Done.empty())
        return kSimNoBuffer;
    buffer = Done.front();
    Done.pop_front();
    return kBoardOk;
}

// Needs a channel list and a positive clock rate, so SetChannelListSize and SetClockFrequency must
// come first. The tick read here is the zero point for DueSamples.
TBoardStatus TSimQueuedBoard::Start()
{
    Log.push_back("Start");
    if (Setup.Faults.Start != kBoardOk)
        return Setup.Faults.Start;
    if (ListInputs.empty() || ClockHz <= 0.0)
        return 1;
    Clock.Read(StartTick);
    Running = true;
    return kBoardOk;
}

// Needs a buffer in Ready. Valid takes the fill count, which is below the buffer's size when Stop
// ends it early. The buffer enters Done before the post, so a sink that calls GetBuffer at once
// can find it.
void TSimQueuedBoard::FinishFront()
{
    TBoardBuffer* buffer = Ready.front();
    Ready.pop_front();
    buffer->Valid = FillPos;
    FillPos = 0;
    Done.push_back(buffer);
    ++BuffersDone;
    Post(kBoardBufferDone);
}

// Converts everything due since the last call, across as many buffers as that takes. ClockHz
// counts single conversions, so each list entry is sampled at ClockHz divided by the number of
// entries.
void TSimQueuedBoard::Service()
{
    if (!Running)
        return;
    const std::int64_t due = DueSamples(Clock, StartTick, ClockHz);
    const auto entries = static_cast<std::int64_t>(ListInputs.size());
    // Running is tested on every round because the sink, called from FinishFront, may stop the
    // board.
    while (Running && Converted < due) {
        if (Ready.empty()) {
            // No buffer left to fill: the run ends as a real board's does.
            Running = false;
            Post(kBoardQueueDone);
            return;
        }
        TBoardBuffer* buffer = Ready.front();
        const auto size = static_cast<std::int32_t>(buffer->Words.size());
        while (FillPos < size && Converted < due) {
            // Conversions go through the list in turn: with 2 entries, conversion 5 reads entry 1
            // at scan 2.
            const std::int32_t input = ListInputs[static_cast<std::size_t>(Converted % entries)];
            buffer->Words[static_cast<std::size_t>(FillPos)] =
                static_cast<std::int16_t>(SimWord(Setup, input, Converted / entries));
            ++FillPos;
            ++Converted;
        }
        // The time due ran out inside this buffer; FillPos keeps the place for the next call.
        if (FillPos < size)
            return;
        FinishFront();
        if (Setup.Faults.EndAfterBuffers > 0 && BuffersDone >= Setup.Faults.EndAfterBuffers) {
            Running = false;
            Post(Setup.Faults.EndCode);
        }
    }
}

TBoardStatus TSimQueuedBoard::Stop()
{
    Log.push_back("Stop");
    if (!Running)
        return kBoardOk;
    // Catches up to the present first, while the board still counts as running, so samples due
    // before the stop are kept. The part-filled buffer is then finished, and the stop message
    // comes after its done message.
    Service();
    Running = false;
    if (!Ready.empty() && FillPos > 0)
        FinishFront();
    Post(kBoardQueueStopped);
    return kBoardOk;
}

// Ends the run without a message and leaves the waiting buffers in Ready; FlushBuffers moves them
// on.
TBoardStatus TSimQueuedBoard::Abort()
{
    Running = false;
    return Logged("Abort");
}

TBoardStatus TSimQueuedBoard::FlushBuffers()
{
    Running = false;
    // Only the first buffer can be part-filled, and the rest come out empty: with FillPos at 30
    // and three waiting, Valid becomes 30, 0 and 0. Nothing is posted for them.
    while (!Ready.empty()) {
        Ready.front()->Valid = FillPos;
        FillPos = 0;
        Done.push_back(Ready.front());
        Ready.pop_front();
    }
    return Logged("FlushBuffers");
}

TBoardStatus TSimPolledBoard::Configure()
{
    return Setup.Faults.Configure;
}

TBoardStatus TSimPolledBoard::AllocateBuffer(std::int64_t samples)
{
    if (samples <= 0)
        return 1;
    Buffer.assign(static_cast<std::size_t>(samples), 0);
    return kBoardOk;
}

// The sample count must equal the size given to AllocateBuffer, and both channel bounds are
// included, so 0 to 3 makes 4 samples per scan. rateHz comes back as the rounded actual rate,
// while ScanRateHz keeps the fraction for timing.
TBoardStatus TSimPolledBoard::StartScan(std::int32_t lowChan, std::int32_t highChan, std::int64_t samples,
                                        std::int32_t& rateHz, std::int32_t)
{
    if (Setup.Faults.Start != kBoardOk)
        return Setup.Faults.Start;
    if (lowChan < 0 || highChan < lowChan || rateHz <= 0 ||
        samples != static_cast<std::int64_t>(Buffer.size()))
        return 1;
    LowChan = lowChan;
    PerScan = highChan - lowChan + 1;
    ScanRateHz = SimClockRate(Setup.MasterClockHz, rateHz);
    rateHz = static_cast<std::int32_t>(std::nearbyint(ScanRateHz));
    Clock.Read(StartTick);
    Written = 0;
    Running = true;
    return kBoardOk;
}

TBoardStatus TSimPolledBoard::GetCount(std::int64_t& count)
{
    if (Running) {
        // Here the rate counts whole scans, so the due count is always a multiple of PerScan.
        const std::int64_t due = DueSamples(Clock, StartTick, ScanRateHz) * PerScan;
        const auto size = static_cast<std::int64_t>(Buffer.size());
        // Only the newest buffer's worth survives a long gap; older samples are overwritten.
        for (std::int64_t k = std::max(Written, due - size); k < due; ++k)
            Buffer[static_cast<std::size_t>(k % size)] = static_cast<std::int16_t>(
                SimWord(Setup, LowChan + static_cast<std::int32_t>(k % PerScan), k / PerScan));
        // The count is a running total that does not wrap at the buffer's size, and it never goes
        // back. With 1000 words and 2500 samples due after a gap, only samples 1500 to 2499 are
        // written, yet the count is 2500.
        Written = std::max(Written, due);
    }
    count = Written;
    return kBoardOk;
}

// first is a position in the buffer, not a running count, and the range may not wrap. With 1000
// words, 200 from position 900 are refused, so a reader must split such a copy in two.
TBoardStatus TSimPolledBoard::CopyOut(std::int16_t* destination, std::int64_t first, std::int32_t n)
{
    if (destination == nullptr || first < 0 || n < 0 || first + n > static_cast<std::int64_t>(Buffer.size()))
        return 1;
    std::copy_n(Buffer.begin() + first, n, destination);
    return kBoardOk;
}

TBoardStatus TSimPolledBoard::ReadAuxPort(std::uint8_t& value)
{
    if (AuxPort < 0)
        return 1;
    value = static_cast<std::uint8_t>(AuxPort);
    return kBoardOk;
}

// Freezes the count: later GetCount calls return the last total and write nothing more.
TBoardStatus TSimPolledBoard::StopScan()
{
    Running = false;
    return kBoardOk;
}

// The factories copy setup but refer to clock, so the clock must outlive the registered factories
// and the boards they make. Every call to a factory makes a separate board.
void RegisterSimBoards(TAdBoardRegistry& registry, IPerfCounter& clock, const TSimBoardSetup& setup)
{
    registry.Register({"sim-queued",
                       TBoardKind::Queued,
                       [&clock, setup] { return std::make_unique<TSimQueuedBoard>(clock, setup); },
                       {}});
    registry.Register({"sim-polled", TBoardKind::Polled, {}, [&clock, setup] {
                           return std::make_unique<TSimPolledBoard>(clock, setup);
                       }});
}

} // namespace vk27
