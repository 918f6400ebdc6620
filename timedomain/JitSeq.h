// The jitter measurement of one channel of a set between its cursors, as the jitter window
// runs it, and the measurement sequence that appends it to a log for each record of a wave
// list.
#pragma once

#include "timedomain/JitTab.h"
#include "wave/MultiCh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

class TJitSession {
public:
    /// channel: the number of the channel measured in set (kept across records).
    TJitSession(TMultiCh* set, std::int32_t channel) : Set(set), Channel(channel) {}

    void SetTokens(std::int32_t tokens) { Tokens = tokens; }
    void SetPrediction(bool prediction) { Prediction = prediction; }
    std::int32_t GetChannel() const { return Channel; }

    /// The file name and the cursor times as they stand; the result is forgotten. False when
    /// the channel is not in the set.
    bool ReadCursors();
    /// Forgets the last result, then measures the channel between its cursors; false (and no
    /// result) when no period could be established.
    bool Compute();
    bool HasResult() const { return Result; }
    const TJitTabulate& GetTable() const { return Table; }
    double GetInitialMs() const { return InitialMs; }
    double GetFinalMs() const { return FinalMs; }
    const std::string& GetFileName() const { return FileName; }
    /// "Initl 12.500  Final 200.000 ms" of the cursors, with or without a result.
    std::string TimesLine() const;

    /// The clipboard block of the result; empty without one.
    std::vector<char> ClipboardBlock() const;
    /// Appends the result's log lines (CR LF) to logName; without a result nothing is written
    /// and the answer is true. False when the file cannot be opened or written.
    bool AppendTo(const std::string& logName) const;

    /// One record of a sequence: the next record of the wave list, measured and appended to
    /// logName. Ended when the list has no next record; Failed when the log cannot be
    /// written. A record that does not open or gives no result appends nothing.
    enum class EStep { Appended, Skipped, Ended, Failed };
    EStep SequenceStep(const std::string& logName);

private:
    TMultiCh* Set; // not counted: the window that runs the session holds the set
    std::int32_t Channel;
    std::int32_t Tokens = 0;
    bool Prediction = false;
    bool Result = false;
    TJitTabulate Table;
    std::int32_t First = 0; ///< the cursors as sample indexes of the channel
    std::int32_t Last = 0;
    double InitialMs = 0.0;
    double FinalMs = 0.0;
    std::string FileName;
};

} // namespace vk27
