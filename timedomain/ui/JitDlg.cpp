/*
 * Puts a jitter measurement session into a modal dialog and draws its results as a small table.
 * Button presses arrive in Command, which passes them to the session or moves the set to another
 * record; ShowResult then brings the times, the table and the button states in line with the
 * session. A measurement sequence is driven by a timer, whose own state tells whether one is
 * running. ShowResult writes to the controls, so they must all exist before it is first called.
 */
#include "timedomain/ui/JitDlg.h"

#include "ui/FileDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

#include <array>

namespace vk27 {
namespace {

constexpr const char* kSequenceCaption = "Measurement sequence";

/// Right edges of the columns after the row labels.
constexpr std::int32_t kLabelWidth = 44;
constexpr std::int32_t kColumnWidth = 52;

// Column 0 ends at 44 + 52 = 96 and column 7, the last, at 44 + 8 * 52 = 460; CreateControls takes
// the table's width from that last edge plus 8.
constexpr std::int32_t ColumnRight(std::int32_t column)
{
    return kLabelWidth + (column + 1) * kColumnWidth;
}

} // namespace

// Redraws everything on each call. The heads come before the nil test, so they stay visible when
// there is no result.
void TJitDisp::ShowTable(const TJitTabulate* table)
{
    Clear();
    static constexpr std::array<const char*, 8> kHeads = {"F0",   "ppd", "jit", "%jit",
                                                          "%shm", "snr", "trk", "err"};
    for (std::size_t c = 0; c < kHeads.size(); ++c)
        TextRightAt(ColumnRight(static_cast<std::int32_t>(c)), 2, kHeads[c]);
    if (table != nullptr) {
        struct TRow {
            const char* Label;
            TJitValues Values;
            bool Counts;
            std::int32_t Trk, Err;
        };
        std::vector<TRow> rows;
        // A summary gives four rows, anything else one row without a label. Avg and StD have no
        // trk and err: Counts is false there, which leaves the cells blank instead of printing the
        // filler zeros.
        if (table->HasSummary()) {
            rows = {{"Avg", table->Average(), false, 0, 0},
                    {"Min", table->Minimum(), true, table->TrkMin(), table->ErrMin()},
                    {"Max", table->Maximum(), true, table->TrkMax(), table->ErrMax()},
                    {"StD", table->Deviation(), false, 0, 0}};
        } else {
            rows = {{"", table->Current(), true, table->Trk(), table->Err()}};
        }
        // The order and decimals of the copied rows: F0 1, ppd 3, jit 3, %jit 2, %shm 2, snr 1.
        static constexpr std::array<EJitMeasure, kJitMeasureCount> kOrder = {
            EJitMeasure::F0,     EJitMeasure::Ppd,    EJitMeasure::Jit,
            EJitMeasure::PctJit, EJitMeasure::PctShm, EJitMeasure::Snr};
        // Indexed by column like kOrder, so the two arrays must change together. kOrder turns the
        // column into the measure's index in Values, which keeps the display independent of the
        // enum's order.
        static constexpr std::array<std::int32_t, kJitMeasureCount> kDecimals = {1, 3, 3, 2, 2, 1};
        std::int32_t y = 2 + kRowHeight;
        for (const TRow& row : rows) {
            TextAt(4, y, row.Label);
            for (std::size_t c = 0; c < kOrder.size(); ++c)
                NumberRightAt(ColumnRight(static_cast<std::int32_t>(c)), y, 0, kDecimals[c],
                              row.Values[static_cast<std::size_t>(kOrder[c])]);
            if (row.Counts) {
                NumberRightAt(ColumnRight(6), y, 0, 0, row.Trk);
                NumberRightAt(ColumnRight(7), y, 0, 0, row.Err);
            }
            y += kRowHeight;
        }
    }
    Show();
}

// The timer's callback captures this; the timer is a member, so it cannot outlast the dialog it
// calls.
TJitDlg::TJitDlg(TMultiCh* set, std::int32_t channel, std::string logName)
    : Set(set), Session(set, channel), LogName(std::move(logName)),
      Timer([this](TInvokeTimer&) { SequenceTick(); })
{
}

bool TJitDlg::CreateControls()
{
    CreateLabel("tokens", 10, 13, 44, 18, Handle);
    TokensField = CreateEdit(56, 10, 50, 22, Handle, kTokensId);
    CreateButton("Compute", 116, 9, 80, 25, Handle, kComputeId);
    NewjitBox = CreateStyledButton("pitch pred SNR (\"Newjit\")", BS_AUTOCHECKBOX, 210, 12, 240, 20, Handle,
                                   kNewjitId);
    TimesLabel = CreateLabel("", 10, 44, kWidth - 30, 18, Handle);
    Table = New<TJitDisp>();
    Table->SetUsesOwnDC(true);
    if (!Table->Create("", WS_CHILD | WS_VISIBLE, 10, 68, ColumnRight(7) + 8, TJitDisp::kHeight, Handle))
        return false;
    const std::int32_t y = 68 + TJitDisp::kHeight + 12;
    PrevButton = CreateButton("Prev", 10, y, 70, 25, Handle, kPrevId);
    NextButton = CreateButton("Next", 86, y, 70, 25, Handle, kNextId);
    SequenceButton = CreateButton("Measure seq", 170, y, 100, 25, Handle, kSequenceId);
    CopyButton = CreateButton("Copy", 276, y, 70, 25, Handle, kCopyId);
    CancelButton = CreateButton("Exit", 360, y, 80, 25, Handle, IDCANCEL);
    // The first display comes last, when the table and all buttons exist. Nothing is measured yet:
    // Computed is still false, so Measure seq and Copy start disabled.
    Session.ReadCursors();
    ShowResult();
    return true;
}

void TJitDlg::ShowResult()
{
    SetText(TimesLabel, Session.TimesLine());
    Table->ShowTable(Session.HasResult() ? &Session.GetTable() : nullptr);
    EnableControl(PrevButton, Set->HasPrev());
    EnableControl(NextButton, Set->HasNext());
    // Computed stays set when a later compute fails, whereas HasResult follows the session, so
    // these two buttons remain enabled after the first success.
    EnableControl(SequenceButton, Computed);
    EnableControl(CopyButton, Computed);
}

void TJitDlg::Compute()
{
    std::int32_t tokens = 0;
    std::string message;
    // A rejected entry returns before the session is touched, so the previous result stays on
    // display.
    if (!ParseTokens(GetText(TokensField), tokens, message)) {
        MessageBox(message, "tokens", MB_OK | MB_ICONWARNING);
        FocusControl(TokensField);
        return;
    }
    Session.SetTokens(tokens);
    Session.SetPrediction(IsChecked(NewjitBox));
    // The |= runs the compute every time; a short-circuiting || would skip it after the first
    // success.
    Computed |= Session.Compute();
    ShowResult();
}

void TJitDlg::Step(bool forward)
{
    // Taken before the move, so that a record measured before the step leads to a measured one
    // after it; otherwise only the cursors are read.
    const bool shown = Session.HasResult();
    if (forward ? Set->Next(true) : Set->Prev(true)) {
        if (shown)
            Session.Compute();
        else
            Session.ReadCursors();
    }
    ShowResult();
}

void TJitDlg::Copy()
{
    const std::vector<char> block = Session.ClipboardBlock();
    IWindowAdapter* adapter = WindowAdapter();
    // The block's last character is left out. The empty test has to come first, as size() - 1
    // would wrap round to a huge length on an empty block.
    if (adapter != nullptr && !block.empty())
        adapter->SetClipboardText(std::string_view(block.data(), block.size() - 1));
}

void TJitDlg::StartSequence()
{
    if (!ChooseMeasureFile(LogName))
        return;
    // Written before the timer starts, so a log that cannot be written stops the sequence before
    // it moves to any other record.
    if (!Session.AppendTo(LogName)) {
        MessageBox("Unable to write " + LogName, kSequenceCaption, MB_OK | MB_ICONERROR);
        return;
    }
    SetText(SequenceButton, "Stop");
    Timer.Start(this, kSequenceMs);
}

void TJitDlg::SequenceTick()
{
    const TJitSession::EStep step = Session.SequenceStep(LogName);
    // Shown before the outcome is examined, so the table is already up to date behind a failure
    // message. Any step other than Ended or Failed leaves the timer running for the next tick.
    ShowResult();
    if (step == TJitSession::EStep::Ended)
        StopSequence({});
    else if (step == TJitSession::EStep::Failed)
        StopSequence("Unable to write " + LogName);
}

void TJitDlg::StopSequence(const std::string& message)
{
    // Stopped ahead of the message box, so that no tick can advance the sequence while the box is
    // open.
    Timer.Stop();
    SetText(SequenceButton, "Measure seq");
    if (!message.empty())
        MessageBox(message, kSequenceCaption, MB_OK | MB_ICONINFORMATION);
}

void TJitDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    switch (id) {
    case kComputeId:
        Compute();
        return;
    case kPrevId:
    case kNextId:
        Step(id == kNextId);
        return;
    case kSequenceId:
        // One button both starts and stops: its caption changes, but the decision rests on the
        // timer.
        if (IsSequenceRunning())
            StopSequence("processing interrupted");
        else
            StartSequence();
        return;
    case kCopyId:
        Copy();
        return;
    default:
        TGenDlg::Command(id, notification, control);
    }
}

void TJitDlg::CancelPressed()
{
    // Ends a running sequence silently, without the message the Stop button gives.
    Timer.Stop();
}

void RunJitterDialog(TMultiCh* set, std::int32_t channel, const std::string& logName)
{
    if (set == nullptr)
        return;
    TRef<TJitDlg> dialog = New<TJitDlg>(set, channel, logName);
    if (dialog->Create("Jitter/shimmer/SNR analysis", 0, 200, 200, TJitDlg::kWidth, TJitDlg::kHeight,
                       dialog->GetOwner()))
        dialog->RunModal();
    // Reached whether or not Create succeeded; the TRef still holds the object during this call.
    dialog->Free();
}

} // namespace vk27
