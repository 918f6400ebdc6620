/*
 * Turns the samples of the attached channel into one min/max pair per pixel column, in bounded
 * steps run by an update list, and follows the channel's notifications with columns, cursors and
 * readout. Attaching a channel sets the column map, then FullRedraw paints the background and
 * RestartColumns lists the computation and runs its first step. ViewChanged scrolls what can be
 * kept and has the uncovered columns computed. ComputedColumns, ColumnLimit and PartialNext
 * together say where the next step resumes, so a change of the map has to adjust them before that
 * step runs.
 */
#include "ui/WaveSup.h"

#include "timedomain/WReadout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk27 {

std::int32_t TWaveObjSup::GetPixelCount()
{
    return Plot != nullptr ? Plot->GetPixView().ColumnCount() : 1024;
}

std::int32_t TWaveObjSup::SampleToPixel(std::int32_t index)
{
    return Plot != nullptr ? Plot->GetPixView().ColumnOf(index) : TWaveObj::SampleToPixel(index);
}

std::int32_t TWaveObjSup::PixelToSample(std::int32_t pixel)
{
    return Plot != nullptr ? Plot->GetPixView().SampleAt(pixel) : TWaveObj::PixelToSample(pixel);
}

TWaveSup::TWaveSup()
    : ComputeEvent(*this, &TWaveSup::ComputeStep), ReadoutEvent(*this, &TWaveSup::ReadoutStep)
{
}

// The steps leave their list and the thread loses its callback before OwnList stops, since OwnList
// may be that very thread. AttachChannel(nullptr) then clears the channel's uncounted pointer to
// this plot, which would otherwise dangle.
TWaveSup::~TWaveSup()
{
    StopUpdates();
    SetUpdateThread(nullptr);
    if (OwnList)
        OwnList->Stop();
    AttachChannel(nullptr);
}

TUpdList& TWaveSup::GetUpdList()
{
    if (List != nullptr)
        return *List;
    if (!OwnList) {
        OwnList = std::make_unique<TUpdList>();
        // A plot on its own paces its list from its own window.
        if (Thread == nullptr)
            SetUpdateThread(OwnList.get());
    }
    return *OwnList;
}

void TWaveSup::SetUpdList(TUpdList* list)
{
    if (list == List && list != nullptr)
        return;
    // Read before StopUpdates clears them: steps listed on the old list are listed again on the
    // new one, while idle ones stay off it.
    const bool computing = ComputeListed;
    const bool reading = ReadoutListed;
    StopUpdates();
    if (OwnList && Thread == OwnList.get())
        SetUpdateThread(nullptr);
    List = list;
    if (computing)
        ListCompute(0);
    if (reading)
        ListReadout();
}

void TWaveSup::SetUpdateThread(UpdateThread* thread)
{
    if (thread == Thread)
        return;
    if (Thread != nullptr && ThreadBound)
        Thread->SetCallback({});
    ThreadBound = false;
    Thread = thread;
    BindThread();
}

// Called both when a thread is set and when the window is created, so the two may come in either
// order; the binding happens once both exist.
void TWaveSup::BindThread()
{
    if (Thread == nullptr || ThreadBound || !HasWindow())
        return;
    Thread->SetCallback(MakePostInvokeCallback(GetHandle()));
    ThreadBound = true;
}

void TWaveSup::StopUpdates()
{
    if (ComputeListed)
        ComputeEvent.RemoveFrom(0);
    if (ReadoutListed)
        ReadoutEvent.RemoveFrom(0);
    ComputeListed = false;
    ReadoutListed = false;
}

bool TWaveSup::FollowsRecording() const
{
    if (!Channel)
        return false;
    IWaveImg* image = Channel->GetImage();
    return Channel->GetScrollPos() < Channel->GetCount() && image != nullptr && Receiving(image);
}

void TWaveSup::ListCompute(std::uint32_t flags)
{
    // Following a recording the steps end only with it: FinishUpdates must not wait for them.
    const bool live = FollowsRecording();
    // An entry whose live state has changed leaves the list first and is added again with the new
    // flag; ListReadout does the same.
    if (ComputeListed && live != ComputeLive)
        ComputeEvent.RemoveFrom(0);
    ComputeListed = true;
    ComputeLive = live;
    ComputeEvent.AddTo(GetUpdList(), flags | (live ? kUpdLive : 0));
}

void TWaveSup::ListReadout()
{
    const bool live = FollowsRecording();
    if (ReadoutListed && live != ReadoutLive)
        ReadoutEvent.RemoveFrom(0);
    ReadoutListed = true;
    ReadoutLive = live;
    ReadoutEvent.AddTo(GetUpdList(), live ? kUpdLive : 0);
}

void TWaveSup::AttachChannel(TWaveObjSup* channel)
{
    if (channel == Channel.Get())
        return;
    // The old channel is let go before Channel.Reset drops the reference to it. Its plot pointer
    // is cleared just if it still names this plot, as another plot may have taken the channel
    // since.
    if (Channel) {
        Follow(nullptr);
        if (Channel->GetPlot() == this)
            Channel->SetPlot(nullptr);
    }
    Channel.Reset(channel);
    if (!Channel) {
        StopUpdates();
        ComputedColumns = 0;
        return;
    }
    Channel->SetPlot(this);
    Follow(Channel.Get());
    PixView.SetRange(Channel->GetViewFirst(), Channel->GetViewLast());
    Readout.Reset(nullptr);
    if (!ReadoutKind.empty())
        Readout.Reset(NewReadoutByName(ReadoutKind, TReadoutHost::MainPlot, ReadoutChannel));
    FullRedraw();
    ResetReadout();
}

void TWaveSup::Detach()
{
    if (Channel && Channel->GetPlot() == this)
        Channel->SetPlot(nullptr);
    Channel.Reset(nullptr);
    StopUpdates();
    ComputedColumns = 0;
    UpdateCursorColumns();
    DrawBackground(0, Width);
    InvalidateAll();
}

void TWaveSup::SetReadoutKind(const std::string& kind, std::int32_t channelNumber)
{
    // Kept even while no channel is attached: AttachChannel makes a new readout from the stored
    // kind and number.
    ReadoutKind = kind;
    ReadoutChannel = channelNumber;
    Readout.Reset(NewReadoutByName(kind, TReadoutHost::MainPlot, channelNumber));
    if (!Readout)
        ShowReadoutText("");
    ResetReadout();
}

void TWaveSup::SetPopup(const std::string& text, std::function<void(TWaveSup&)> action)
{
    std::function<void()> bound;
    if (action)
        bound = [this, action = std::move(action)] { action(*this); };
    SetPopupEntry(text, std::move(bound));
}

void TWaveSup::WindowCreated()
{
    BindThread();
    Resized();
}

void TWaveSup::WindowDestroyed()
{
    if (Thread != nullptr && ThreadBound)
        Thread->SetCallback({});
    ThreadBound = false;
}

void TWaveSup::Resized()
{
    const std::int32_t columnsWere = PixView.ColumnCount();
    TakeClientSize();
    FullRedraw();
    InvalidateAll();
    // The channel's views (the cursor panel's up-down over 0..W) follow the new column count.
    if (Channel && PixView.ColumnCount() != columnsWere)
        Channel->ColumnsChanged();
}

// Scales by own period over image period and drops the fraction: with periods 2 and 1, channel
// sample 100 is image sample 200. The clamp comes before the cast because a double outside the
// 32-bit range has no defined conversion; sample 2000000000 at ratio 2 gives 2147483647.
std::int32_t TWaveSup::Conv(std::int32_t sample) const
{
    if (!Channel)
        return sample;
    double ratio = 1.0;
    IWaveImg* image = Channel->GetImage();
    const double own = Channel->GetSamplePeriod();
    const double imagePeriod = image != nullptr ? image->GetSamplePeriod() : 0.0;
    if (own > 0.0 && imagePeriod > 0.0 && std::isfinite(own / imagePeriod))
        ratio = own / imagePeriod;
    return static_cast<std::int32_t>(std::trunc(std::clamp(ratio * sample, -2147483648.0, 2147483647.0)));
}

bool TWaveSup::Receiving(IWaveImg* image) const
{
    // Fill of nothing pulls nothing and answers whether the pipe is still held.
    return image->GetFilled() < image->GetCount() && image->Fill(0);
}

void TWaveSup::RestartColumns()
{
    ComputedColumns = 0;
    ColumnLimit = 0;
    PartialNext = -1;
    ColumnsScanned = 0;
    // Listed before the first step, because ComputeColumns gives up after filling when
    // ComputeListed is false.
    ListCompute(0);
    // The first step at once: a short wave shows without waiting for the pacing.
    ComputeColumns();
}

// One step: pull samples, scan columns from ComputedColumns on until the budget, the arrived data
// or the strip ends, draw the finished ones and leave the list when nothing remains.
void TWaveSup::ComputeColumns()
{
    LastStepWork = 0;
    if (!Channel || Width <= 0) {
        ComputeEvent.RemoveFrom(0);
        ComputeListed = false;
        return;
    }
    IWaveImg* image = Channel->GetImage();
    // Ask the image for more: a block each step, while recording no further than shown.
    std::int32_t want = std::max(1, Conv(kPullSamples));
    const std::int32_t length = Channel->GetCount();
    const std::int32_t dataEnd = Channel->GetScrollPos();
    if (dataEnd < length) {
        // The wanted end is the later of shown end and data end, in image samples. With the view
        // ending at 9999, 4000 samples filled and equal periods, want becomes 10000 - 4000 = 6000
        // instead of 16384. Zero or less means nothing is pulled.
        const std::int64_t shownEnd = Channel->GetViewLast();
        const std::int64_t upTo = Conv(static_cast<std::int32_t>(std::min<std::int64_t>(
            std::max<std::int64_t>(shownEnd + 1, dataEnd), std::numeric_limits<std::int32_t>::max())));
        want = static_cast<std::int32_t>(std::min<std::int64_t>(want, upTo - image->GetFilled()));
    }
    if (want > 0)
        image->Fill(want);
    // Filling may have told the views of a change that restarted or stopped this computation,
    // or replaced the image.
    if (!Channel || Width <= 0 || !ComputeListed)
        return;
    image = Channel->GetImage();
    const bool receiving = Receiving(image);
    const std::int32_t present = image->GetFilled();
    const bool inverted = image->GetRange() < 0.0;
    const std::int32_t first = ComputedColumns;
    std::int32_t work = 0;
    std::int32_t from = PartialNext >= 0 ? PartialNext : Conv(PixView.SampleAt(ComputedColumns));
    // The extremes start crossed, so a column that finds no value keeps its min above its max;
    // hasValues below tests for that.
    std::int32_t mn = PartialNext >= 0 ? PartialMin : std::numeric_limits<std::int32_t>::max();
    std::int32_t mx = PartialNext >= 0 ? PartialMax : std::numeric_limits<std::int32_t>::min();
    PartialNext = -1;
    while (work < kStepWork && ComputedColumns < Width &&
           (ColumnLimit <= 0 || ComputedColumns < ColumnLimit)) {
        // The first image sample of the next column, so it is exclusive here. Zoomed in far, it
        // can equal from, and the column has no sample of its own.
        const std::int32_t to = Conv(PixView.SampleAt(ComputedColumns + 1));
        // The column's samples are still on their way: wait for them.
        if (to >= present && receiving) {
            if (from < std::min(to, present)) {
                // Keep what has arrived so that a long column is not scanned twice.
                PartialNext = from;
                PartialMin = mn;
                PartialMax = mx;
            }
            break;
        }
        // A column with more samples than the step's budget is finished over several steps;
        // samples past the data cost nothing and end the column at once.
        const std::int32_t avail = std::min(to, present);
        std::int32_t end = to;
        // Example: a column of 100000 samples begun with a fresh budget ends this step at from +
        // 32768; two more full steps reach 98304 and a fourth scans the last 1696.
        if (avail > from && static_cast<std::int64_t>(avail) - from > kStepWork - work)
            end = from + (kStepWork - work);
        const std::int32_t scanEnd = std::min(end, avail);
        if (scanEnd > from) {
            std::int16_t lo = std::numeric_limits<std::int16_t>::max();
            std::int16_t hi = std::numeric_limits<std::int16_t>::min();
            const std::int32_t n = image->MinMax(lo, hi, from, scanEnd - 1);
            if (n > 0) {
                mn = std::min<std::int32_t>(mn, lo);
                mx = std::max<std::int32_t>(mx, hi);
            }
            work += n;
        }
        if (end < to) {
            PartialNext = end;
            PartialMin = mn;
            PartialMax = mx;
            break;
        }
        JoinPrevious(*image, Conv(PixView.SampleAt(ComputedColumns)), present, mn, mx);
        const std::size_t b = BitmapColumn(ComputedColumns);
        const bool hasValues = mx >= mn;
        // A negative range mirrors the values: -5 to 20 becomes -20 to 5, so the two also swap
        // places. An empty column is left as it is, since negating the smallest 32-bit integer
        // would overflow.
        ColumnMin[b] = inverted && hasValues ? -mx : mn;
        ColumnMax[b] = inverted && hasValues ? -mn : mx;
        ++ComputedColumns;
        ++ColumnsScanned;
        from = std::max(from, to);
        mn = std::numeric_limits<std::int32_t>::max();
        mx = std::numeric_limits<std::int32_t>::min();
    }
    LastStepWork = work;
    if (ComputedColumns > first) {
        DrawColumns(first, ComputedColumns);
        InvalidateColumns(first, ComputedColumns);
    }
    // Columns from ColumnLimit on were computed before the view moved back and have been scrolled
    // into place, so reaching the limit completes the strip.
    if (ColumnLimit > 0 && ComputedColumns >= ColumnLimit) {
        ComputedColumns = Width;
        ColumnLimit = 0;
        PartialNext = -1;
    }
    // While the image still receives, the step stays listed even with the strip complete, so that
    // later steps can go on asking for samples.
    if (ComputedColumns >= Width && !Receiving(image)) {
        ComputeEvent.RemoveFrom(0);
        ComputeListed = false;
    }
}

// The sample joined is start - 1, so start == present is still allowed: its predecessor has
// arrived. A column without samples of its own comes in with crossed extremes and takes the
// previous value for both, which leaves a level piece instead of a hole.
void TWaveSup::JoinPrevious(IWaveImg& image, std::int32_t start, std::int32_t present, std::int32_t& mn,
                            std::int32_t& mx) const
{
    // The column reaches back to the last sample of the column before, so that neighbouring
    // columns touch and the trace is one line however far it is zoomed in.
    if (start <= 0 || start > present)
        return;
    std::int16_t lo = std::numeric_limits<std::int16_t>::max();
    std::int16_t hi = std::numeric_limits<std::int16_t>::min();
    if (image.MinMax(lo, hi, start - 1, start - 1) <= 0)
        return;
    // In an F0 channel a missing value is no point to join: a column of values is not joined
    // to a gap, nor a gap to a value.
    if (!NotF0 && mx >= mn && (lo == kMissingF0) != (mn == kMissingF0))
        return;
    mn = std::min<std::int32_t>(mn, lo);
    mx = std::max<std::int32_t>(mx, hi);
}

void TWaveSup::ComputeStep()
{
    ComputeColumns();
}

void TWaveSup::FullRedraw()
{
    SetupScale();
    UpdateDuration();
    UpdateCursorColumns();
    MarkSelection(MarkList(), 0, Width);
    DrawBackground(0, Width);
    if (Channel && Width > 0) {
        RestartColumns();
    } else {
        StopUpdates();
        ComputedColumns = 0;
    }
}

void TWaveSup::Rescale(bool redrawBackground)
{
    SetupScale();
    ClearReadoutText();
    MarkSelection(MarkList(), 0, Width);
    if (redrawBackground) {
        DrawBackground(0, Width);
        InvalidateAll();
    }
    if (Channel && Width > 0)
        RestartColumns();
    ResetReadout();
}

void TWaveSup::ViewChanged()
{
    if (!Channel)
        return;
    bool changed = false;
    bool redraw = false;
    std::int32_t shift = 0;
    PixView.UpdateRange(Channel->GetCount(), Channel->GetViewFirst(), Channel->GetViewLast(), changed, redraw,
                        shift);
    if (Width > 0 && (shift <= -Width || shift >= Width)) {
        // Moved by a whole strip or more: nothing to keep.
        shift = 0;
        redraw = true;
    }
    if (shift != 0) {
        ClearReadoutText();
        ScrollBy(shift);
        // The saved extremes are dropped: the counters set below may point at another column, and
        // that one is scanned from its start.
        PartialNext = -1;
    }
    if (redraw || (shift == 0 && changed))
        RedrawBackground(0, Width);
    if (redraw) {
        if (Width > 0)
            RestartColumns();
    } else if (shift < 0) {
        // Moved forward: the last -shift columns are new, the others moved toward column 0.
        const std::int32_t k = -shift;
        RedrawBackground(Width - k, Width);
        // With a limit pending, columns left of it are still missing while those right of it are
        // done. One counter cannot describe that gap once new columns are missing at the right end
        // too, so the pass starts over.
        if (ColumnLimit > 0) {
            ComputedColumns = 0;
            ColumnLimit = 0;
        } else {
            // Example: 800 finished columns moved by -50 leave 750, and columns 750 to 799 are
            // scanned.
            ComputedColumns = std::max(0, ComputedColumns - k);
        }
        ColumnsScanned = 0;
        ListCompute(kRunNow);
    } else if (shift > 0) {
        // Moved back: the first shift columns are new; only they are computed again.
        const std::int32_t k = shift;
        RedrawBackground(0, k);
        // Back by 30 on a finished strip of 800 gives a limit of 30; back by 20 more before that
        // is done gives 50. If a full pass was still unfinished, columns beyond it are missing
        // too, and limit 0 lets the new pass run to the end.
        if (ComputedColumns >= Width || ColumnLimit > 0)
            ColumnLimit = std::min(ColumnLimit + k, Width);
        else
            ColumnLimit = 0;
        ComputedColumns = 0;
        ColumnsScanned = 0;
        // kRunNow runs a step at once, so the counters must be set by now.
        ListCompute(kRunNow);
    }
    PixView.AllowOutside = true;
    UpdateCursorColumns();
    UpdateDuration();
    if (redraw)
        ResetReadout();
    else
        PostponeReadout();
    if (shift == 0)
        InvalidateAll();
    else
        InvalidateTextBand();
}

void TWaveSup::ScrollChanged()
{
    if (!Channel)
        return;
    IWaveImg* image = Channel->GetImage();
    // While samples arrive the readout waits until they have rested for the delay.
    if (image != nullptr && Receiving(image))
        PostponeReadout();
    // A recording that starts or ends changes whether the steps follow a live source.
    if (ComputeListed && FollowsRecording() != ComputeLive)
        ListCompute(0);
    const std::int32_t initialWas = InitialColumn, finalWas = FinalColumn, markerWas = MarkerColumn;
    UpdateCursorColumns();
    RepaintMarks(initialWas, finalWas, markerWas);
}

void TWaveSup::Cursor1Changed()
{
    if (!Channel)
        return;
    const std::int32_t initialWas = InitialColumn, finalWas = FinalColumn, markerWas = MarkerColumn;
    UpdateCursorColumns();
    // Compared in columns, so cursors on different samples of one column also count as met. The
    // final cursor then goes to the end of the view; one left of the strip (below 0) is not
    // touched. Cursor2Changed mirrors this by sending the initial cursor to the view's start.
    if (InitialColumn >= FinalColumn && FinalColumn >= 0 && InitialColumn < Width) {
        Channel->SetCursor2(Channel->GetViewLast());
        UpdateCursorColumns();
    }
    PixView.AllowOutside = true;
    StartReadout();
    RepaintMarks(initialWas, finalWas, markerWas);
}

void TWaveSup::Cursor2Changed()
{
    if (!Channel)
        return;
    const std::int32_t initialWas = InitialColumn, finalWas = FinalColumn, markerWas = MarkerColumn;
    UpdateCursorColumns();
    if (InitialColumn >= FinalColumn && InitialColumn >= 0 && FinalColumn < Width) {
        Channel->SetCursor1(Channel->GetViewFirst());
        UpdateCursorColumns();
    }
    PixView.AllowOutside = false;
    StartReadout();
    RepaintMarks(initialWas, finalWas, markerWas);
}

void TWaveSup::DisplayChanged()
{
    if (!Channel)
        return;
    SetupScale();
    MarkSelection(MarkList(), 0, Width);
    DrawColumns(0, Width);
    InvalidateAll();
}

void TWaveSup::ResetReadout()
{
    EndReadoutDelay();
    StartReadout();
}

void TWaveSup::StartReadout()
{
    if (!Channel) {
        if (ReadoutListed)
            ReadoutEvent.RemoveFrom(0);
        ReadoutListed = false;
        return;
    }
    if (Readout)
        Readout->Start(Channel.Get());
    // The text is asked for once the cursors have rested for the delay.
    DelayReadout(false);
    // Listed even with no Readout: ReadoutStep then clears a text left from before and takes
    // itself off the list.
    ListReadout();
}

void TWaveSup::PostponeReadout()
{
    DelayReadout(true);
    StartReadout();
}

void TWaveSup::ReadoutStep()
{
    if (!Readout || !Channel) {
        ReadoutEvent.RemoveFrom(0);
        ReadoutListed = false;
        EndReadoutDelay();
        if (!ReadoutText.empty())
            ShowReadoutText("");
        return;
    }
    // Returning while still listed is the retry: later steps ask again until the cursors have
    // rested and GetText delivers.
    if (!ReadoutRested())
        return;
    char buffer[256] = {};
    if (!Readout->GetText(Channel.Get(), buffer, sizeof buffer))
        return;
    ReadoutEvent.RemoveFrom(0);
    ReadoutListed = false;
    ShowReadoutText(buffer);
}

} // namespace vk27
