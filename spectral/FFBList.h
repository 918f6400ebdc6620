// The formant track list of one channel: records chained in time with a per-millisecond index,
// the running computation that fills it, range operations with one level of undo, formant
// tracking, the two formant files and the formant readout.
#pragma once

#include "spectral/FFBCalc.h"
#include "spectral/FFBSeq.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

/// What GetFrameAt gives for drawing and readouts.
struct TFFBFrameData {
    double F1 = 0.0, F2 = 0.0, F3 = 0.0; ///< kHz
    std::int32_t SpanStart = 0;
    std::int32_t SpanLength = 0;
    std::int32_t PoleCount = 0;
    std::vector<double> Poles; ///< PoleCount pairs (frequency kHz, bandwidth kHz)
};

/// The records of one channel. The list owns its records. Records go through three states: created
/// and linked by Advance, on their way through the sequence (possibly on its compute threads), and
/// handed over through AddRecord, strictly in the order they were created; only handed-over
/// records are indexed, found or changed. Operations over ranges first let the computation finish.
class TFFBList : public EFFBList {
public:
    TFFBList() = default;
    ~TFFBList();
    TFFBList(const TFFBList&) = delete;
    TFFBList& operator=(const TFFBList&) = delete;

    /// The finder loader of the computations StartCompute installs (nil: the built-in finder).
    void SetFinderLoader(IEpochFinderLoader* loader) { Loader = loader; }
    /// Runs the stages of the computation and of reading formant files in the calling thread (same
    /// results).
    void SetSerial(bool serial) { Serial = serial; }

    /// The channel as recorded (the list analyses it behind the 40 Hz high-pass), or nil to detach.
    /// A channel of the same length and sample interval keeps the records; another clears them.
    void Attach(IWaveImg* channel);
    [[nodiscard]] bool IsAttached() const { return static_cast<bool>(Source); }

    /// Clears the records and installs the pitch-synchronous computation at the order (1 ... 256).
    void StartCompute(std::int32_t order);
    /// Clears the records and installs a reader of the file; false (the list empty) when no channel
    /// is attached or the file cannot be read. order is the order the file states.
    /// Clears the records and installs a sequence of the caller's (flags as for a file read).
    void Install(std::unique_ptr<TFFBSequence> sequence, std::int32_t order);
    bool OpenFbw(const std::string& fileName, std::int32_t& order);
    bool OpenGpl(const std::string& fileName, std::int32_t& order);
    /// Finishes the computation, then writes every record; false when there is none or the file
    /// cannot be written (Modified stays set).
    bool SaveFbw(const std::string& fileName);
    bool SaveGpl(const std::string& fileName);

    /// Lets the sequence cover up to n further samples; whether a sequence was running.
    bool Advance(std::int32_t n);
    /// Advances until the sequence is done (or a channel still recording stops giving frames).
    void Complete();
    [[nodiscard]] std::int32_t CoveredTo() const { return CoveredEnd; }

    /// The first handed-over record whose span ends after first, when it starts at or before last.
    [[nodiscard]] TFFBFrame* FindFirst(std::int32_t first, std::int32_t last) const;
    /// The handed-over record whose span contains the sample, or nil.
    [[nodiscard]] TFFBFrame* RecordAt(std::int32_t sample) const;
    [[nodiscard]] bool GetFrameAt(std::int32_t sample, TFFBFrameData& data) const;
    /// Sets F1 ... F3 of RecordAt(sample) (kHz), and their initial copies when alsoInitial.
    void EditAt(std::int32_t sample, float f1, float f2, float f3, bool alsoInitial);

    /// Starts a run that recomputes (or smooths) the records from FindFirst(first, last) on;
    /// an order of 0 or less means the list's.
    void RecomputeRange(std::int32_t first, std::int32_t last, std::int32_t order);
    void SmoothRange(std::int32_t first, std::int32_t last, std::int32_t order);
    /// One record of the run; false once it is done (the run is then freed).
    bool StepRun();
    [[nodiscard]] bool RunActive() const { return static_cast<bool>(Run); }

    /// Puts fresh records (room for max(order, Order) values, frame and level kept) in the place
    /// of the range's records, which are kept for undo; returns the number with a frame.
    std::int32_t BeginReplace(std::int32_t first, std::int32_t last, std::int32_t order);
    /// keep: forget the replaced records; otherwise put them back with the flags they had.
    void EndReplace(bool keep);
    [[nodiscard]] bool CanUndo() const { return Backup != nullptr; }

    /// Chooses F1 ... F3 over the range by the lowest-cost path through 24 hypotheses per record.
    void TrackRange(std::int32_t first, std::int32_t last);
    /// Gives each record of the range without a frame a 25 ms frame in the middle of its span;
    /// returns how many changed.
    std::int32_t FillUnvoiced(std::int32_t first, std::int32_t last);

    void SetReadoutCursors(std::int32_t initial, std::int32_t final);
    /// The F1-F3 table at the two readout cursors; false while it cannot be known yet.
    bool ReadoutText(std::string& text) const;

    /// A sequence hands a finished record over (creation order).
    void AddRecord(TFFBFrame& record) override;

    [[nodiscard]] TFFBFrame* GetFirst() const { return First; }
    [[nodiscard]] TFFBFrame* GetHead() const { return Head; }
    /// The last record handed over; records after it are still being computed.
    [[nodiscard]] TFFBFrame* GetLastHanded() const { return Handed; }
    [[nodiscard]] bool Computing() const { return static_cast<bool>(Sequence); }
    [[nodiscard]] std::int32_t GetOrder() const { return Order; }
    [[nodiscard]] double GetSampleIntervalMs() const { return SampleIntervalMs; }
    [[nodiscard]] std::int32_t GetSampleCount() const { return SampleCount; }
    [[nodiscard]] std::int32_t GetBinSize() const { return BinSize; }
    [[nodiscard]] std::int32_t GetMaxGap() const { return MaxGap; }
    [[nodiscard]] std::int32_t GetIndexCount() const { return IndexCount; }
    [[nodiscard]] const TFFBFrame* GetIndexEntry(std::int32_t bin) const;
    [[nodiscard]] IWaveImg* GetSource() const { return Source.Get(); }
    [[nodiscard]] bool IsComputed() const { return Computed; }
    [[nodiscard]] bool IsModified() const { return Modified; }

private:
    void FreeRecords();
    void IndexRecord(TFFBFrame& record);
    void FreeChain(TFFBFrame* record, bool throughPrev);
    [[nodiscard]] TFFBFrame* LastStartingBy(TFFBFrame* from, std::int32_t last) const;
    [[nodiscard]] TFFBFrame* RangeStart(std::int32_t first, std::int32_t last);
    void ReplaceIndexEntries(const TFFBFrame& old, TFFBFrame* replacement);
    void Swap(TFFBFrame* old, TFFBFrame* replacement);
    void StartRun(std::unique_ptr<TFFBCalc> run, std::int32_t first, std::int32_t last);
    [[nodiscard]] std::int32_t BinOf(std::int64_t sample) const;

    TFFBFrame* Head = nullptr;
    std::vector<TFFBFrame*> Index; ///< the index: the record at the start of each bin
    std::int32_t IndexCount = 0;
    std::int32_t BinCount = 0;
    std::int32_t BinSize = 1;
    std::int32_t CoveredEnd = 0;
    std::int32_t SampleCount = 0;
    std::int32_t SpanEnd = 0;
    std::int32_t MaxGap = 1;
    TRef<IWaveImg> Source;
    std::unique_ptr<TFFBSequence> Sequence;
    std::int32_t Order = 0;
    double SampleIntervalMs = 0.0;
    std::unique_ptr<TFFBCalc> Run;
    std::int32_t ReadoutInitial = 0;
    std::int32_t ReadoutFinal = 0;
    bool Computed = false;
    bool Modified = false;
    bool SavedComputed = false;
    bool SavedModified = false;
    TFFBFrame* Backup = nullptr; ///< replaced records through Prev; each one's Next is its replacement
    TFFBFrame* LastNew = nullptr;
    TFFBFrame* First = nullptr;  ///< the earliest record
    TFFBFrame* Handed = nullptr; ///< the last record handed over
    IEpochFinderLoader* Loader = nullptr;
    bool Serial = false;
    std::vector<TFFBFrame*> Early;  ///< handed over before an earlier record
    std::int32_t ChannelCount = -1; ///< the attached channel's sample count (-1: none)
    double ChannelPeriod = 0.0;
};

} // namespace vk27
