/*
 * Places the main window's panels, plots and analysis windows, and carries keys, wheel turns and
 * channel-set events to them. The constructor makes the panels and the layer, MakeMultiCh then
 * adds the set and the drawing presets, and OnCreate gives them platform windows, so that order
 * must hold. Changes to the windows end in Relayout, which reads the present counts through
 * CurrentLayout and moves everything in OnSize. Channel 1 stands for the whole set wherever one
 * view or cursor position is needed. A window that closes itself only posts a command, and
 * CloseDeadWindows drops it later.
 */
#include "shell/MWndPlot.h"

#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"

#include <algorithm>

namespace vk27 {
namespace {

// The selector and the scale panel sit on this same second row through the literal 24 in OnCreate;
// change them together.
constexpr std::int32_t kScrollY = 24;
// The main window's Play, Prev and Next buttons fill the bar's first row up to here: the zoom
// panel never starts left of it. A window too narrow for both narrows the zoom panel's label,
// and the scroll bar narrows where it would reach past the window's edge.
constexpr std::int32_t kFirstRowEnd = 304;
// The zoom panel keeps at least this width, so below a client width of 304 + 34 = 338 it runs past
// the right edge.
constexpr std::int32_t kZoomButtons = 34;
constexpr std::int32_t kScrollLeast = 48; // two arrows and the thumb
constexpr std::int32_t kReadoutRow = 20;
constexpr std::int32_t kLabelHeight = 25;

} // namespace

// Depends on its input alone, so it can be called before any window exists. It takes the fixed
// strips off the bottom first, then divides what is left below the control bar.
TPlotLayout ComputePlotLayout(const TPlotLayoutIn& in)
{
    constexpr std::int32_t top = TMWndPlot::kControlBarHeight;
    TPlotLayout out;
    const std::int32_t width = std::max(0, in.Width);
    // At width 800 the bar is centred at (800 - 250) / 2 = 275 with its full 250. At width 400 it
    // starts at 240 and narrows to 160.
    out.ScrollX = std::max(240, (width - TMWndPlot::kScrollWidth) / 2);
    out.ScrollWidth = std::clamp(width - out.ScrollX, kScrollLeast, TMWndPlot::kScrollWidth);
    // Width 400 would put the panel at 216, over the buttons, so it starts at 304 and narrows to
    // 96.
    out.ZoomX = std::max(width - TMWndPlot::kZoomWidth, kFirstRowEnd);
    out.ZoomWidth = std::clamp(width - out.ZoomX, kZoomButtons, TMWndPlot::kZoomWidth);

    const std::int32_t d = std::max(0, in.Channels);
    // Never above the control bar, so a very low window gives empty rectangles instead of negative
    // heights.
    std::int32_t bottom = std::max(top, in.Height - in.StatusHeight);
    std::int32_t e = bottom;
    out.Status = {0, std::max(0, in.Height - in.StatusHeight), width, std::max(0, in.Height)};

    // Readout windows: rows of two above the bottom.
    const std::int32_t rows = kReadoutRow * ((std::max(0, in.Readouts) + 1) / 2);
    // An odd count still takes a full row: three readouts need two rows, 40 pixels.
    bottom = std::max(top, bottom - rows);
    e = std::max(top, e - rows);
    if (in.Labels) {
        const std::int32_t above = bottom;
        // Without room for the whole strip its top stops at the control bar, and the strip gets
        // only the height that is there.
        bottom = bottom >= top + kLabelHeight ? bottom - kLabelHeight : top;
        e = e >= top + kLabelHeight ? e - kLabelHeight : top;
        out.Labels = {0, bottom, width, above};
    }

    // The time-frequency windows take the lower part: more of it the fewer plots there are,
    // yet never more than 512 (A alone) or 1024 (A and B) pixels.
    const std::int32_t h = std::max(0, in.Analyses);
    // Weights as in the shares below: a channel counts 2, an analysis 3. One channel alone gives 2
    // and takes the first case; two channels and one analysis give 7 and take the second.
    const std::int32_t l = 2 * d;
    const std::int32_t m = e - top;
    std::int32_t u = 0;
    std::int32_t v = 0;
    if (l + 3 * h < 5) {
        // With E at 600, m is 552: A alone starts at 184 + 48 = 232, and with B also shown it
        // starts at 122 + 48 = 170.
        u = m / 3 + top;
        v = 2 * m / 9 + top;
    } else if (l + 3 * h < 9) {
        u = m / 2 + top;
        v = m / 3 + top;
    } else {
        u = 5 * m / 9 + top;
        v = 4 * m / 9 + top;
    }
    // Moving the top down is what limits the height: with E at 1000 a third would give 365, but
    // the top becomes 488.
    u = std::max(u, e - 512);
    v = std::max(v, e - 1024);
    // Comes after the limits on purpose: with nothing stacked above, the tops go right up to the
    // bar whatever the height.
    if (d == 0 && h == 0)
        u = v = top;
    out.Bottom = bottom;
    out.E = e;
    out.U = u;
    out.V = v;
    // B is tested first because V already leaves room for both windows.
    out.PlotEnd = in.TfB ? v : in.TfA ? u : bottom;

    const std::int32_t s = std::max(0, out.PlotEnd - top);
    out.HasLayer = d >= 1;
    // The total weight is the divisor below, so zero must leave here.
    if (l + 3 * h == 0)
        return out;
    // Window j ends at S (l + 3j) / (l + 3h) below the bar: the plots are j = 0.
    auto end = [&](std::int32_t j) {
        // Each edge is computed from the top, so rounding does not add up and neighbours share an
        // edge exactly. With S = 532, one channel and one analysis, the plots end at 48 + 532 * 2
        // / 5 = 260 and the analysis at 580. The product is taken in 64 bits to avoid overflow.
        return top + static_cast<std::int32_t>(static_cast<std::int64_t>(s) * (l + 3 * j) / (l + 3 * h));
    };
    if (out.HasLayer)
        out.Layer = {0, top, width, end(0)};
    // The limit keeps the writes inside the array. Without channels end(0) is the bar's bottom, so
    // the first analysis starts there.
    for (std::int32_t j = 1; j <= std::min(h, kMaxAnalyses); ++j)
        out.Analyses[static_cast<std::size_t>(j - 1)] = {0, end(j - 1), width, end(j)};
    return out;
}

/// The set's events, forwarded to the window's operations.
class TMWndPlot::TEvents final : public EMultiChEvents {
public:
    // Keeps a plain reference: the window owns this object, so it must not be handed to anything
    // that outlives the window.
    explicit TEvents(TMWndPlot& window) : Window(window) {}

    void ChannelsAdded() override { Window.ChannelsAdded(); }
    void ShowPlots(std::int32_t shown) override { Window.ShowPlots(shown != 0); }
    void SetRebuilt() override { Window.SetRebuilt(); }
    void WaveOpened() override { Window.WaveOpened(); }
    void OpenFailed(const char* fileName) override { Window.OpenFailed(fileName); }
    void FilterApplied(std::int32_t state) override { Window.FilterApplied(state); }
    void FiltersRemoved() override { Window.FiltersRemoved(); }
    bool MayDiscard() override { return Window.MayDiscard(); }
    void PendingStep() override { Window.PendingStep(); }
    void PlaybackFinished() override { Window.PlaybackFinished(); }
    void OutOfMemory(std::int32_t channel) override { Window.OutOfMemory(channel); }

private:
    TMWndPlot& Window;
};

// The set does not exist yet after this; members that reach through MultiCh or WavePreset may be
// used only once MakeMultiCh has run.
TMWndPlot::TMWndPlot() : Events(std::make_unique<TEvents>(*this)), Lib(TVK27Lib::Instance())
{
    // A window closes itself from inside its own handlers: the dead ones go once they returned.
    WindowsChanged.SetHandler([this](ENotify&, std::int32_t) { PostCommand(plotcmd::kWindowsChanged); });
    Selector.Reset(New<TChSelectSup>());
    CursorCtl.Reset(New<TCursorSup>());
    ScaleCtl.Reset(New<TScaleSup>());
    ScrollCtl.Reset(New<TScrollSup>());
    ZoomCtl.Reset(New<TZoomSup>());
    Layer.Reset(Lib->MakeMultiChLink());
}

// Members go in reverse order of declaration, so the layer dies while the scroll bar still lives.
// Clearing the list here also covers a window that never went through OnDestroy.
TMWndPlot::~TMWndPlot()
{
    // The list belongs to the plots, which go before the scroll bar.
    ScrollCtl->SetUpdList(nullptr);
}

// The ports are a copy, so the sink and layer set here replace the caller's without changing its
// object. The layer and the set need each other: the set takes the layer first, then the layer is
// told of the set.
void TMWndPlot::MakeMultiCh(TMultiChPorts ports, IRecPreset* preset)
{
    ports.Events = Events.get();
    // The plots make the set's channels, so each channel answers its column operations from
    // its pane.
    ports.Layer = Layer.Get();
    MultiCh.Reset(New<TMultiCh>(ports));
    Layer->SetMultiCh(MultiCh.Get());
    MultiCh->SetRecPreset(preset);
    // Built from both objects, so it comes last.
    WavePreset = std::make_unique<TWavePreset>(*Layer, *MultiCh);
}

// Like the getters after it, answers 0 without a channel 1, which a caller can't tell from a real
// position 0.
std::int32_t TMWndPlot::GetCursor1()
{
    TWaveObj* wave = GetChannel(1);
    return wave != nullptr ? wave->GetCursor1() : 0;
}

std::int32_t TMWndPlot::GetCursor2()
{
    TWaveObj* wave = GetChannel(1);
    return wave != nullptr ? wave->GetCursor2() : 0;
}

std::int32_t TMWndPlot::GetViewFirst()
{
    TWaveObj* wave = GetChannel(1);
    return wave != nullptr ? wave->GetViewFirst() : 0;
}

std::int32_t TMWndPlot::GetViewLast()
{
    TWaveObj* wave = GetChannel(1);
    return wave != nullptr ? wave->GetViewLast() : 0;
}

std::int32_t TMWndPlot::GetCount()
{
    TWaveObj* wave = GetChannel(1);
    return wave != nullptr ? wave->GetCount() : 0;
}

// Test for 0.0 before dividing by this.
double TMWndPlot::GetSamplePeriod()
{
    TWaveObj* wave = GetChannel(1);
    return wave != nullptr ? wave->GetSamplePeriod() : 0.0;
}

bool TMWndPlot::OnCreate()
{
    const TRect client = GetClientRect();
    const std::int32_t width = client.Right - client.Left;
    // Only the scroll, zoom and status places are used from this first layout; the window counts
    // are left at 0.
    const TPlotLayout layout = ComputePlotLayout({width, client.Bottom - client.Top, kStatusHeight});
    // The plots are placed by the first layout; until then they are a speck in the corner.
    Layer->Create(0, 0, 1, 1, Handle);
    Selector->CreateSelector(2, 24, plotcmd::kSelector, Handle);
    CursorCtl->CreateChild(58, 0, kCursorWidth, kControlHeight, Handle);
    ScaleCtl->CreateChild(58, 24, kScaleWidth, kControlHeight, Handle);
    ScrollCtl->CreateOwnDCChild(layout.ScrollX, kScrollY, layout.ScrollWidth, kControlHeight, Handle);
    ZoomCtl->CreateChild(layout.ZoomX, 0, layout.ZoomWidth, kControlHeight, Handle);
    // The panels attach once their windows exist. Channel 1 is never replaced while the set
    // lives: the panels on it follow every wave shown.
    ScrollCtl->SetUpdList(&Layer->GetUpdList());
    CursorCtl->Attach(MultiCh->GetChannel(1));
    ScrollCtl->Attach(MultiCh->GetChannel(1));
    ZoomCtl->Attach(MultiCh->GetChannel(1));
    StatusBar = CreateLabel("", 0, layout.Status.Top, width, kStatusHeight, Handle);
    // Also attaches the scale panel, which follows the selected channel and not channel 1.
    SelectChannel(MultiCh->GetSelected());
    // Last, because it moves every window made above.
    Relayout();
    return true;
}

void TMWndPlot::OnDestroy()
{
    // The plots go before the window that holds their panes, and take their list with them.
    ScrollCtl->SetUpdList(nullptr);
    // The analyses and the label strip use the layer's update list, so they close before the layer
    // does.
    CloseAnalysesFrom(1);
    Labels.Reset();
    Layer->Close();
    TMainWnd::OnDestroy();
}

TPlotLayout TMWndPlot::CurrentLayout()
{
    const TRect client = GetClientRect();
    TPlotLayoutIn in;
    in.Width = client.Right - client.Left;
    in.Height = client.Bottom - client.Top;
    in.StatusHeight = kStatusHeight;
    // Hidden plots count as none, which gives their height to the analyses.
    in.Channels = MultiCh->PlotsShown() ? ChannelCount() : 0;
    in.Analyses = AnalysisCount;
    in.Readouts = ReadoutCount;
    in.Labels = GetLabels() != nullptr;
    // TfA and TfB stay false here, so the stacked windows reach down to Bottom.
    return ComputePlotLayout(in);
}

// The hook runs first so that the layout sees what it changed. A size message goes straight to
// OnSize and skips the hook.
void TMWndPlot::Relayout()
{
    LayoutHook();
    OnSize(0);
}

void TMWndPlot::OnSize(std::int32_t)
{
    // Lets Relayout be called before the platform window exists.
    if (Handle.IsNone())
        return;
    const TPlotLayout layout = CurrentLayout();
    ScrollCtl->Place(layout.ScrollX, kScrollY, layout.ScrollWidth, kControlHeight);
    ZoomCtl->Place(layout.ZoomX, 0, layout.ZoomWidth, kControlHeight);
    // Without plots the layout leaves this rectangle empty, so the layer stays where it was.
    if (layout.HasLayer)
        Layer->Move(layout.Layer.Left, layout.Layer.Top, layout.Layer.Right - layout.Layer.Left,
                    layout.Layer.Bottom - layout.Layer.Top);
    for (std::int32_t i = 1; i <= AnalysisCount; ++i) {
        const TRect& place = layout.Analyses[static_cast<std::size_t>(i - 1)];
        GetAnalysis(i)->Move(place.Left, place.Top, place.Right - place.Left, place.Bottom - place.Top);
    }
    if (TLabelSupDlg* labels = GetLabels())
        labels->Place(layout.Labels.Left, layout.Labels.Top, layout.Labels.Right - layout.Labels.Left,
                      layout.Labels.Bottom - layout.Labels.Top);
    // The status bar is none until OnCreate has made it.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !StatusBar.IsNone())
        adapter->MoveWindow(StatusBar, layout.Status.Left, layout.Status.Top,
                            layout.Status.Right - layout.Status.Left,
                            layout.Status.Bottom - layout.Status.Top, true);
}

// Ctrl with an arrow chooses a cursor; the plain arrow then moves the chosen one.
std::unique_ptr<TAccelTable> TMWndPlot::CreateAccelerators()
{
    return std::make_unique<TAccelTable>(TAccelTable{
        {VK_NEXT, 0, plotcmd::kZoomIn},
        {VK_PRIOR, 0, plotcmd::kZoomOut},
        {VK_LEFT, kKeyControl, plotcmd::kInitialCursor},
        {VK_RIGHT, kKeyControl, plotcmd::kFinalCursor},
        {VK_LEFT, 0, plotcmd::kCursorLeft},
        {VK_RIGHT, 0, plotcmd::kCursorRight},
        {VK_UP, 0, plotcmd::kScaleUp},
        {VK_DOWN, 0, plotcmd::kScaleDown},
        {VK_HOME, 0, plotcmd::kChannelUp},
        {VK_END, 0, plotcmd::kChannelDown},
    });
}

void TMWndPlot::OnCommand(std::int32_t id, std::int32_t, TWndHandle)
{
    switch (id) {
    case plotcmd::kZoomIn:
        ZoomCtl->ZoomIn();
        return;
    case plotcmd::kZoomOut:
        ZoomCtl->ZoomOut();
        return;
    case plotcmd::kInitialCursor:
        CursorCtl->SelectInitial();
        return;
    case plotcmd::kFinalCursor:
        CursorCtl->SelectFinal();
        return;
    case plotcmd::kCursorLeft:
        CursorCtl->NudgeCursor(-1);
        return;
    case plotcmd::kCursorRight:
        CursorCtl->NudgeCursor(1);
        return;
    case plotcmd::kScaleUp:
        // The sign runs against the key: Up steps by -1, Down by 1.
        ScaleCtl->NudgeScale(-1);
        return;
    case plotcmd::kScaleDown:
        ScaleCtl->NudgeScale(1);
        return;
    case plotcmd::kChannelUp:
        // No wrapping: at channel 1 this asks for 0, which SelectChannel ignores, and End at the
        // last channel is ignored likewise.
        SelectChannel(Selector->GetCurrent() - 1);
        return;
    case plotcmd::kChannelDown:
        SelectChannel(Selector->GetCurrent() + 1);
        return;
    case plotcmd::kSelector:
        SelectChannel(Selector->GetCurrent());
        return;
    case plotcmd::kWindowsChanged:
        // Arrives through the message queue, so the handlers of the window that closed have
        // returned and its object may be released.
        CloseDeadWindows();
        return;
    default:
        return;
    }
}

void TMWndPlot::HandleMessage(TMessage& message)
{
    if (message.Id != WM_MOUSEWHEEL) {
        TMainWnd::HandleMessage(message);
        return;
    }
    // Both words must be read as signed: a turn of -120 would otherwise arrive as 65416.
    MouseWheel(HighWordSigned(static_cast<std::int64_t>(message.WParam)), (message.WParam & MK_CONTROL) != 0,
               LowWordSigned(message.LParam));
    message.Result = 0;
}

void TMWndPlot::MouseWheel(std::int32_t delta, bool control, std::int32_t x)
{
    TWaveObj* wave = GetChannel(1);
    if (wave == nullptr || wave->GetCount() <= 0)
        return;
    // A fine wheel (a touch pad) turns by less than a notch at a time: the rest is kept.
    std::int32_t& rest = control ? ZoomWheelRest : ScrollWheelRest;
    (control ? ScrollWheelRest : ZoomWheelRest) = 0;
    // The other mode's rest was just cleared, so a part turn left from scrolling can't tip a later
    // zoom.
    rest += delta;
    // Division cuts toward zero, so both directions behave alike. Of three half-notch turns the
    // first does nothing, the second moves one notch, and the third leaves half a notch waiting.
    const std::int32_t notches = rest / kWheelDelta;
    rest -= notches * kWheelDelta;
    if (notches == 0)
        return;
    // With 800 columns one notch away from the user scrolls by -100, toward the start. Under 8
    // columns the step would be 0, hence the least of 1.
    const std::int32_t columns = wave->GetPixelCount();
    if (control)
        ZoomCtl->ZoomAbout(wave->PixelToSample(std::clamp(x, 0, columns)), notches);
    else
        ScrollCtl->ScrollColumns(-notches * std::max(1, columns / kWheelScrollDivisor));
}

// The scale panel is attached to the channel object, not to its number, so this must be called
// again whenever the set may have replaced its channels.
void TMWndPlot::SelectChannel(std::int32_t i)
{
    if (i < 1 || i > ChannelCount())
        return;
    MultiCh->SelectChannel(i);
    Selector->SetCurrent(i);
    ScaleCtl->Attach(MultiCh->GetChannel(i));
}

void TMWndPlot::SetStatusText(std::string_view text)
{
    // Kept even without a status bar, since GetStatusText answers from here.
    StatusText = std::string(text);
    if (!StatusBar.IsNone())
        SetControlText(StatusBar, StatusText);
}

void TMWndPlot::FinishPlots()
{
    // The work runs inside this call, so the window doesn't respond until it ends. Label strip
    // work goes too, as the strip shares the list.
    SetCursorShape(3);
    Layer->GetUpdList().FinishUpdates();
    SetCursorShape(0);
}

void TMWndPlot::WaitUntilDone()
{
    // Cleared on entry, so a MarkDone from before this call doesn't count.
    Done = false;
    Waiting = true;
    while (!Done) {
        // Returns either because MarkDone ended it or because of a quit; Done tells which. After a
        // quit Done stays false, so IsDone shows that the wait was cut short.
        const std::int32_t code = MessageLoop();
        if (Done)
            break;
        // Not ours: a quit, which the loop outside must still see.
        PostQuitMessage(code);
        break;
    }
    Waiting = false;
}

void TMWndPlot::MarkDone()
{
    // Set before the loop is ended, because WaitUntilDone tests it as soon as the loop returns.
    Done = true;
    // Without a wait running, EndModal could end a loop that belongs to someone else.
    if (Waiting)
        EndModal(1);
}

// The newest channel may not have its name yet; AddedChannelsRead applies the presets again once
// it has.
void TMWndPlot::ChannelsAdded()
{
    WavePreset->ApplyToLast();
    Selector->SetChannelCount(ChannelCount());
    Relayout();
}

// The layout asks the set, not the layer, whether plots are shown, so the set's own state must
// already have changed.
void TMWndPlot::ShowPlots(bool shown)
{
    Layer->Show(shown);
    Relayout();
}

void TMWndPlot::SetRebuilt()
{
    WavePreset->ApplyToChanged();
    Selector->SetChannelCount(ChannelCount());
    // The channel objects may be new: the scale panel attaches again, and each analysis goes
    // on with its channel when that kept its name.
    SelectChannel(MultiCh->GetSelected());
    // A window that closes during this loop only posts a command, so the count and positions hold
    // until the loop ends.
    for (std::int32_t i = 1; i <= AnalysisCount; ++i)
        GetAnalysis(i)->Rerun();
    // Ends in Relayout, so none is called here.
    CloseDeadWindows();
}

TLabelSupDlg* TMWndPlot::ShowLabels()
{
    if (TLabelSupDlg* shown = GetLabels())
        return shown;
    if (Handle.IsNone())
        return nullptr;
    // A strip closed before comes back with the label file it had.
    if (!Labels) {
        TRef<TLabelSupDlg> strip(New<TLabelSupDlg>());
        // The handler keeps this window's pointer; the strip's link is a member, released in
        // OnDestroy at the latest when the window is destroyed normally.
        strip->SetClosedHandler([this] { WindowsChanged.Notify(0); });
        Labels.Reset(New<TLabelWndLink>(strip.Get()));
    }
    const TRect client = GetClientRect();
    // One pixel high for now; CloseDeadWindows below lays out again and gives the strip its real
    // place.
    if (!Labels->Create(0, kControlBarHeight, client.Right - client.Left, 1, Handle))
        return nullptr;
    TLabelSup& strip = Labels->Strip();
    // Channel 1 stays while the set lives: the strip follows every wave shown through it.
    strip.SetUpdList(&Layer->GetUpdList());
    strip.Attach(MultiCh->GetChannel(1));
    CloseDeadWindows();
    return GetLabels();
}

TLabelSupDlg* TMWndPlot::GetLabels() const
{
    // The cast holds because ShowLabels is where the link is made, and it puts a TLabelSupDlg in
    // it. A closed strip keeps its link, hence the IsOpen test.
    return Labels && Labels->IsOpen() ? static_cast<TLabelSupDlg*>(&Labels->Strip()) : nullptr;
}

std::vector<std::string> TMWndPlot::LabelReadouts()
{
    TLabelSupDlg* labels = GetLabels();
    return labels != nullptr ? labels->ReadoutLines() : std::vector<std::string>{};
}

std::int32_t TMWndPlot::OpenAnalysis(TGenView* view, bool interactive)
{
    TRef<TGenView> held(view);
    if (view == nullptr || AnalysisCount >= kMaxAnalyses)
        return 0;
    TRef<TAnalyserWndLink> link(Lib->MakeAnalyserWndLink(*Layer, &WindowsChanged));
    const TRect client = GetClientRect();
    // Without a platform window the link is still kept, just not created, so analyses can be
    // counted and named without a display.
    if (!Handle.IsNone() && !link->Create(0, kControlBarHeight, client.Right - client.Left, 1, Handle))
        return 0;
    if (!link->Give(view, interactive))
        return 0;
    // Stored only after every step that can fail, so a cancelled or failed opening leaves the
    // array and the count as they were.
    Analyses[static_cast<std::size_t>(AnalysisCount)] = link;
    ++AnalysisCount;
    const std::int32_t position = AnalysisCount;
    CloseDeadWindows();
    return position;
}

std::int32_t TMWndPlot::OpenRmsTrace(IStrIn* reader, bool interactive)
{
    TRef<TGenView> view;
    if (!Lib->MakeRMSView(reader, view.Out()))
        return 0;
    return OpenAnalysis(view.Get(), interactive);
}

std::int32_t TMWndPlot::OpenPitchTrace(IStrIn* reader, bool interactive)
{
    TRef<TGenView> view;
    if (!Lib->MakeF0View(reader, 0, 0, view.Out()))
        return 0;
    return OpenAnalysis(view.Get(), interactive);
}

// Closing from 3 with four open leaves two; a start past the end changes nothing, and one below 1
// closes all. It does not lay out again, so a caller that goes on showing the window must.
void TMWndPlot::CloseAnalysesFrom(std::int32_t i)
{
    for (std::int32_t k = std::max(i, 1); k <= AnalysisCount; ++k) {
        TRef<TAnalyserWndLink>& link = Analyses[static_cast<std::size_t>(k - 1)];
        link->Close();
        link.Reset();
    }
    AnalysisCount = std::clamp(i - 1, 0, AnalysisCount);
}

TAnalyserWndLink* TMWndPlot::GetAnalysis(std::int32_t i) const
{
    if (i < 1 || i > AnalysisCount)
        return nullptr;
    // The array keeps the reference: the pointer is good only until that window is closed or
    // removed.
    return Analyses[static_cast<std::size_t>(i - 1)].Get();
}

std::string TMWndPlot::AnalysisName(std::int32_t i) const
{
    TAnalyserWndLink* link = GetAnalysis(i);
    return link != nullptr ? link->Name() : std::string();
}

std::string TMWndPlot::AnalysisMenuText(std::int32_t i) const
{
    // Window 2 with an RMS trace gives "RMS trace &2.", where the ampersand makes the digit the
    // item's access key.
    return AnalysisName(i) + " &" + std::to_string(i) + ".";
}

void TMWndPlot::BringAnalysisForward(std::int32_t i)
{
    TAnalyserWndLink* link = GetAnalysis(i);
    if (link == nullptr)
        return;
    link->Show(true);
    link->OpenSettings();
}

// Packs the open windows to the front in their order: if the second of four has gone, the third
// and fourth become 2 and 3. Positions taken before this call may therefore name another window
// afterwards.
void TMWndPlot::CloseDeadWindows()
{
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < AnalysisCount; ++i) {
        TRef<TAnalyserWndLink> link = std::move(Analyses[static_cast<std::size_t>(i)]);
        // Windows made without a parent (no platform window yet) count as open.
        if (Handle.IsNone() || link->IsOpen())
            Analyses[static_cast<std::size_t>(kept++)] = std::move(link);
    }
    // Set before Relayout, which walks the array up to this count and would meet emptied slots
    // with the old one.
    AnalysisCount = kept;
    Relayout();
}

void TMWndPlot::AddedChannelsRead()
{
    WavePreset->ApplyToChanged();
}

void TMWndPlot::ResetWavePresets()
{
    WavePreset->Reset();
}

} // namespace vk27
