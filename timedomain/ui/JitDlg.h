// The jitter window: the dialog "Jitter/shimmer/SNR analysis" that measures a channel between
// its cursors, steps through the records of a wave list and runs a measurement sequence, and
// the small table that shows the result.
#pragma once

#include "timedomain/JitSeq.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenDlg.h"
#include "ui/framework/PlotNum.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk27 {

/// The result table: the columns F0 ... err, one row per token summary ("Avg", "Min", "Max",
/// "StD", 20 pixels apart) or a single row for one token; empty without a result.
class TJitDisp : public TPlotNum {
public:
    static constexpr std::int32_t kRowHeight = 20;
    static constexpr std::int32_t kHeight = 6 * kRowHeight;

    void ShowTable(const TJitTabulate* table);

protected:
    ~TJitDisp() = default;
};

class TJitDlg : public TGenDlg {
public:
    static constexpr std::int32_t kTokensId = 101;
    static constexpr std::int32_t kComputeId = 102;
    static constexpr std::int32_t kNewjitId = 103;
    static constexpr std::int32_t kPrevId = 104;
    static constexpr std::int32_t kNextId = 105;
    static constexpr std::int32_t kSequenceId = 106;
    static constexpr std::int32_t kCopyId = 107;
    static constexpr std::int32_t kWidth = 480;
    static constexpr std::int32_t kHeight = 250;
    /// The pause between records of a sequence.
    static constexpr std::int32_t kSequenceMs = 200;

    /// Measures channel of set; logName is the default name of the measurement log.
    TJitDlg(TMultiCh* set, std::int32_t channel, std::string logName);

    bool CreateControls() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;
    void CancelPressed() override;

    const TJitSession& GetSession() const { return Session; }
    bool IsSequenceRunning() const { return Timer.IsStarted(); }
    const std::string& GetLogName() const { return LogName; }
    TJitDisp* GetTable() const { return Table.Get(); }
    TWndHandle GetTimesLabel() const { return TimesLabel; }

protected:
    ~TJitDlg() = default;

private:
    void Compute();
    void Step(bool forward);
    void Copy();
    void StartSequence();
    void SequenceTick();
    /// Ends a running sequence; message, when given, is shown.
    void StopSequence(const std::string& message);
    /// The times, the table and the buttons as the session stands.
    void ShowResult();

    TMultiCh* Set; // not counted: the main window holds the set while the dialog runs
    TJitSession Session;
    std::string LogName;
    bool Computed = false; ///< a compute has succeeded since the dialog opened
    TInvokeTimer Timer;
    TRef<TJitDisp> Table;
    TWndHandle TokensField, NewjitBox, TimesLabel, PrevButton, NextButton, SequenceButton, CopyButton;
};

/// Runs the jitter dialog over set's channel; logName is the log's default name.
void RunJitterDialog(TMultiCh* set, std::int32_t channel, const std::string& logName);

} // namespace vk27
