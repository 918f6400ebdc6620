// Simulated acquisition boards of both kinds, on a clock the caller gives (a virtual one in
// tests): every input a ramp, a sine or a constant at a chosen resolution and encoding, a clock
// divider that moves the rate as a real board's does, faults on request, and a log of calls.
#pragma once

#include "acquisition/AdBoard.h"
#include "acquisition/VSync.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vk27 {

enum class TSimShape { Ramp, Sine, Constant };

/// One input's signal. Values are in board steps, -2^(R-1)..2^(R-1)-1.
struct TSimInput {
    TSimShape Shape = TSimShape::Ramp;
    /// Constant: the value. Sine: the amplitude as a fraction of full scale.
    double Level = 0.5;
    /// Sine: cycles per scan.
    double CyclesPerScan = 0.01;
};

/// Faults a simulated board injects.
struct TSimFaults {
    TBoardStatus Initialize = kBoardOk; ///< Initialize answers this
    TBoardStatus Configure = kBoardOk;  ///< Configure answers this
    TBoardStatus Start = kBoardOk;      ///< Start / StartScan answer this
    /// After this many done buffers the queued board posts EndCode and stops (0: never).
    std::int32_t EndAfterBuffers = 0;
    std::int32_t EndCode = kBoardOverrun;
    /// GetBuffer answers GetBufferError from the GetBufferAfter-th call on (0: never).
    std::int32_t GetBufferAfter = 0;
    TBoardStatus GetBufferError = 0;
};

struct TSimBoardSetup {
    TBoardEncoding Encoding{16, false};
    /// The board's master clock: a rate asked for becomes master / round(master / rate).
    /// 0 runs at the rate asked for.
    double MasterClockHz = 0.0;
    /// Signals by input number; inputs past the end are ramps.
    std::vector<TSimInput> Inputs;
    TSimFaults Faults;
};

/// The board word of input at scan (its k-th sample), in the setup's encoding.
[[nodiscard]] std::uint16_t SimWord(const TSimBoardSetup& setup, std::int32_t input, std::int64_t scan);
/// The rate a board with this master clock runs at when asked for hz.
[[nodiscard]] double SimClockRate(double masterHz, double hz);

/// Error code of a GetBuffer with no done buffer.
inline constexpr TBoardStatus kSimNoBuffer = 2;

class TSimQueuedBoard final : public IQueuedAdBoard {
public:
    TSimQueuedBoard(IPerfCounter& clock, TSimBoardSetup setup) : Clock(clock), Setup(std::move(setup)) {}

    TBoardStatus Initialize(const std::string& device) override;
    TBoardStatus OpenAdSubsystem() override { return Logged("OpenAdSubsystem"); }
    TBoardStatus SetContinuous() override { return Logged("SetContinuous"); }
    TBoardStatus SetChannelType(bool differential) override;
    TBoardStatus SetChannelListSize(std::int32_t entries) override;
    TBoardStatus SetChannelListEntry(std::int32_t entry, std::int32_t input, double gain) override;
    TBoardStatus SetClockFrequency(double hz) override;
    TBoardStatus SetSoftwareTrigger() override { return Logged("SetSoftwareTrigger"); }
    TBoardStatus SetDmaUsage(std::int32_t channels) override;
    TBoardStatus SetMessageSink(TBoardMessageSink sink) override;
    TBoardStatus Configure() override;
    TBoardStatus GetResolution(std::int32_t& bits) override;
    TBoardStatus GetEncoding(bool& twosComplement) override;
    TBoardStatus GetClockFrequency(double& hz) override;
    TBoardStatus PutBuffer(TBoardBuffer* buffer) override;
    TBoardStatus GetBuffer(TBoardBuffer*& buffer) override;
    TBoardStatus Start() override;
    TBoardStatus Stop() override;
    TBoardStatus Abort() override;
    TBoardStatus FlushBuffers() override;
    TBoardStatus ReleaseSubsystem() override { return Logged("ReleaseSubsystem"); }
    TBoardStatus Terminate() override { return Logged("Terminate"); }
    void Service() override;

    /// Every call but PutBuffer, GetBuffer and Service, with its arguments, in order.
    const std::vector<std::string>& Calls() const { return Log; }
    std::int32_t DmaChannels() const { return Dma; }
    /// Lowest DMA channel count the board accepts (fewer are refused).
    void SetMaxDma(std::int32_t channels) { MaxDma = channels; }
    std::int64_t Conversions() const { return Converted; }

private:
    TBoardStatus Logged(std::string call, TBoardStatus status = kBoardOk);
    void Post(std::int32_t code);
    /// Moves the buffer being filled to the done queue and says so.
    void FinishFront();

    IPerfCounter& Clock;
    TSimBoardSetup Setup;
    std::vector<std::string> Log;
    TBoardMessageSink Sink;
    std::vector<std::int32_t> ListInputs;
    double ClockHz = 0.0;
    std::int32_t Dma = -1;
    std::int32_t MaxDma = 2;
    std::deque<TBoardBuffer*> Ready;
    std::deque<TBoardBuffer*> Done;
    std::int32_t FillPos = 0;
    std::int64_t StartTick = 0;
    std::int64_t Converted = 0;
    std::int32_t BuffersDone = 0;
    std::int32_t GetBufferCalls = 0;
    bool Running = false;
};

class TSimPolledBoard final : public IPolledAdBoard {
public:
    TSimPolledBoard(IPerfCounter& clock, TSimBoardSetup setup) : Clock(clock), Setup(std::move(setup)) {}

    TBoardStatus Configure() override;
    TBoardStatus AllocateBuffer(std::int64_t samples) override;
    TBoardEncoding Encoding() override { return Setup.Encoding; }
    TBoardStatus StartScan(std::int32_t lowChan, std::int32_t highChan, std::int64_t samples,
                           std::int32_t& rateHz, std::int32_t options) override;
    TBoardStatus GetCount(std::int64_t& count) override;
    TBoardStatus CopyOut(std::int16_t* destination, std::int64_t first, std::int32_t n) override;
    TBoardStatus ReadAuxPort(std::uint8_t& value) override;
    TBoardStatus StopScan() override;
    void FreeBuffer() override { Buffer.clear(); }

    /// The auxiliary port's byte; -1 makes it unreadable.
    void SetAuxPort(std::int32_t value) { AuxPort = value; }
    double RateHz() const { return ScanRateHz; }
    bool Scanning() const { return Running; }

private:
    IPerfCounter& Clock;
    TSimBoardSetup Setup;
    std::vector<std::int16_t> Buffer;
    std::int32_t LowChan = 0;
    std::int32_t PerScan = 1;
    double ScanRateHz = 0.0;
    std::int64_t StartTick = 0;
    std::int64_t Written = 0;
    std::int32_t AuxPort = 0;
    bool Running = false;
};

/// Registers "sim-queued" and "sim-polled" on clock with setup.
void RegisterSimBoards(TAdBoardRegistry& registry, IPerfCounter& clock, const TSimBoardSetup& setup = {});

} // namespace vk27
