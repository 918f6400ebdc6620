// The main plot window without its menus: the channel set's plots under a bar of controls, a
// status bar, their layout, the keyboard shortcuts of the plots, view presets, and the image and
// text copies of the display.
#pragma once

#include "plots/ui/LabelDlg.h"
#include "shell/BaseWnd.h"
#include "shell/Measurement.h"
#include "shell/ViewWalk.h"
#include "shell/WavePreset.h"
#include "text/StrDef.h"
#include "timedomain/ui/VK27LibI.h"
#include "ui/ChSelectSup.h"
#include "ui/CursorSup.h"
#include "ui/ScaleSup.h"
#include "ui/ScrollSup.h"
#include "ui/VK27Link.h"
#include "ui/ZoomSup.h"
#include "wave/MultiCh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// Commands of the plot window's accelerators and of its channel selector.
namespace plotcmd {
inline constexpr std::int32_t kZoomIn = 10001;        ///< Page Down
inline constexpr std::int32_t kZoomOut = 10002;       ///< Page Up
inline constexpr std::int32_t kInitialCursor = 10003; ///< Ctrl+Left
inline constexpr std::int32_t kFinalCursor = 10004;   ///< Ctrl+Right
inline constexpr std::int32_t kCursorLeft = 10005;    ///< Left
inline constexpr std::int32_t kCursorRight = 10006;   ///< Right
inline constexpr std::int32_t kScaleUp = 10007;       ///< Up: larger display
inline constexpr std::int32_t kScaleDown = 10008;     ///< Down
inline constexpr std::int32_t kChannelUp = 10009;     ///< Home: the channel above
inline constexpr std::int32_t kChannelDown = 10010;   ///< End: the channel below
inline constexpr std::int32_t kSelector = 10011;      ///< the selector's number changed
/// Posted when a window closed itself: the dead windows go once its handlers have returned.
inline constexpr std::int32_t kWindowsChanged = 10012;
} // namespace plotcmd

/// Analysis windows the plot window holds at most.
inline constexpr std::int32_t kMaxAnalyses = 4;

/// What the layout of the client area depends on. Counts of windows that are not there are 0.
struct TPlotLayoutIn {
    std::int32_t Width = 0;        ///< client width W
    std::int32_t Height = 0;       ///< client height H
    std::int32_t StatusHeight = 0; ///< the status bar's height
    std::int32_t Channels = 0;     ///< plots shown: the channel count when the layer is shown, else 0
    std::int32_t Analyses = 0;     ///< analysis windows, 0..4
    std::int32_t Readouts = 0;     ///< readout windows, 0..4
    bool Labels = false;           ///< the label plot is shown
    bool TfA = false;              ///< time-frequency window A is shown
    bool TfB = false;              ///< time-frequency window B is shown
};

/// Where things go. Heights and widths are never below 0, however small the client area.
struct TPlotLayout {
    std::int32_t ScrollX = 0;     ///< scroll bar (y 24)
    std::int32_t ScrollWidth = 0; ///< its width: 250 unless that reaches past the window's edge
    std::int32_t ZoomX = 0;       ///< zoom panel (y 0), right of the main window's buttons
    std::int32_t ZoomWidth = 0;   ///< its width: 184 unless the window is too narrow for that
    std::int32_t Bottom = 0;      ///< bottom of the stacked windows
    std::int32_t E = 0;           ///< bottom of the time-frequency windows
    std::int32_t U = 0;           ///< top of window A when it is shown alone
    std::int32_t V = 0;           ///< top of window A when B is shown too
    std::int32_t PlotEnd = 0;     ///< bottom of the plots and analysis windows
    bool HasLayer = false;        ///< plots are shown
    TRect Layer;                  ///< the plots (their height may be 0)
    /// Analysis window j + 1 (j < the input's count), stacked under the plots.
    std::array<TRect, kMaxAnalyses> Analyses{};
    TRect Labels; ///< the label strip, under the plots and time-frequency windows (when shown)
    TRect Status; ///< the status bar
};

/// The readout block of the display: when channels exist the status text and the line
/// "Initl\t" t1 "\tFinal\t" t2 "\tms" (cursor times, 3 decimals); then the readout lines, their
/// tab-separated columns padded to common widths; then the further texts. Empty readouts and
/// texts are left out. Lines end with CR LF.
[[nodiscard]] std::string FormatReadouts(bool channelsExist, std::string_view status, double t1Ms,
                                         double t2Ms, const std::vector<std::string>& readouts,
                                         const std::vector<std::string>& texts);

/// The layout of the client area below the control bar (y 0..47): plots and analysis windows
/// share the height above the time-frequency windows, a channel weighing 2 and an analysis
/// window 3.
[[nodiscard]] TPlotLayout ComputePlotLayout(const TPlotLayoutIn& in);

class TMWndPlot : public TMainWnd {
public:
    static constexpr std::int32_t kControlBarHeight = 48;
    static constexpr std::int32_t kControlHeight = 22;
    static constexpr std::int32_t kZoomWidth = 184;
    static constexpr std::int32_t kCursorWidth = 174;
    static constexpr std::int32_t kScaleWidth = 130;
    static constexpr std::int32_t kScrollWidth = 250;
    static constexpr std::int32_t kSelectorWidth = 56;
    static constexpr std::int32_t kStatusHeight = 20;

    // The set through channel 1.
    TMultiCh& GetMultiCh() { return *MultiCh; }
    /// The stack of channel plots (the set's window layer).
    TMultiChLink& GetPlots() { return *Layer; }
    TZoomSup& GetZoom() { return *ZoomCtl; }
    TCursorSup& GetCursorPanel() { return *CursorCtl; }
    TScaleSup& GetScalePanel() { return *ScaleCtl; }
    TScrollSup& GetScrollBar() { return *ScrollCtl; }
    TChSelectSup& GetSelector() { return *Selector; }
    std::int32_t ChannelCount() { return MultiCh->GetChannelCount(); }
    /// Channel i (1..ChannelCount), null outside.
    TWaveObj* GetChannel(std::int32_t i) { return MultiCh->GetChannel(i); }
    std::int32_t GetCursor1();
    std::int32_t GetCursor2();
    std::int32_t GetViewFirst();
    std::int32_t GetViewLast();
    std::int32_t GetCount();
    double GetSamplePeriod();
    /// The set's selection, the selector's number and the scale panel's channel; ignored
    /// outside 1..ChannelCount.
    void SelectChannel(std::int32_t i);

    void SetStatusText(std::string_view text);
    const std::string& GetStatusText() const { return StatusText; }
    TWndHandle GetStatusBar() const { return StatusBar; }

    /// Runs every pending plot computation now, under the wait cursor.
    void FinishPlots();
    /// LayoutHook, then the layout of the client area.
    void Relayout();
    /// The layout for the present client area and windows.
    TPlotLayout CurrentLayout();

    /// Whether view preset index (1..count) of views can apply to the channels shown.
    bool ViewMatches(IStrInList& views, std::int32_t index);
    /// Applies view preset index: analyses to show and how each channel is drawn.
    void ApplyViewPreset(IStrInList& views, std::int32_t index, bool replaceAnalyses, bool resetWindows);
    /// After a file's channels were added: the set tells of each channel before it has its
    /// name, so the drawing presets are applied to the new channels once the file is read.
    void AddedChannelsRead();
    /// Forgets every per-channel drawing preset.
    void ResetWavePresets();
    TWavePreset& GetWavePreset() { return *WavePreset; }

    /// The display as an image on the clipboard, s pixels per screen pixel (s = 4 here).
    void CopyImage();
    /// The display and its readout texts on the printer, after the user agrees.
    void PrintImage();
    /// The readout texts, tab-aligned, on the clipboard.
    void CopyReadouts();
    /// What CopyReadouts puts on the clipboard (lines ended by CR LF).
    std::string ReadoutsText();
    /// The readout texts of every source, refreshed, in the order logs and measurement lines
    /// take them: channels 1..n, then the analysis windows.
    std::vector<std::string> MeasuredReadouts();
    /// The wave title the plot window shows: the wave's name, after its list's in angle brackets.
    std::string WaveTitle();
    /// Appends the log block (FormatLogBlock) of the readouts as they are now, and of the labels
    /// over the cursor interval, to file; false, and nothing taken as logged, when it did not
    /// reach the file.
    bool LogReadouts(const std::string& file);
    /// Appends one measurement line (FormatMeasurementLine) of the readouts as they are now and
    /// the wave title to file, creating it; false when the line did not reach the file.
    bool AppendMeasurement(const std::string& file);
    /// Runs the messages until MarkDone (blocking automation calls wait for a sequence so);
    /// a quit taken meanwhile ends the wait and is posted again for the loop outside.
    void WaitUntilDone();
    /// Ends WaitUntilDone.
    void MarkDone();
    bool IsDone() const { return Done; }
    /// The display stacked from y 0 at scale (the plots, then their time axis) on draw; answers
    /// the height. An unattached draw only measures.
    std::int32_t DrawImage(TWndDraw& draw, std::int32_t scale);
    /// The scale of the copied image.
    static constexpr std::int32_t kImageScale = 4;

    /// Shows view in a new analysis window at the end (interactive: after the user confirmed
    /// its settings); its position 1..4, or 0 when four exist or the user cancelled.
    std::int32_t OpenAnalysis(TGenView* view, bool interactive);
    /// An RMS trace from the settings lines of reader (nil: the defaults).
    std::int32_t OpenRmsTrace(IStrIn* reader, bool interactive);
    /// A pitch trace from the settings lines of reader (nil: the defaults).
    std::int32_t OpenPitchTrace(IStrIn* reader, bool interactive);
    /// Closes analysis windows i..AnalysisCount.
    void CloseAnalysesFrom(std::int32_t i);
    std::int32_t GetAnalysisCount() const { return AnalysisCount; }
    /// Analysis window i (1..AnalysisCount), nil outside.
    TAnalyserWndLink* GetAnalysis(std::int32_t i) const;
    /// The analysis's name ("RMS trace"); "" outside 1..AnalysisCount.
    std::string AnalysisName(std::int32_t i) const;
    /// name + " &" + i + ".", the menu item of window i.
    std::string AnalysisMenuText(std::int32_t i) const;
    /// Window i shown, with its settings dialog in front.
    void BringAnalysisForward(std::int32_t i);
    /// Removes the windows whose platform window has gone (later ones move up), then Relayout.
    void CloseDeadWindows();

    /// The label strip, opened under the plots when it is not; nil without a window.
    TLabelSupDlg* ShowLabels();
    /// The label strip while it is shown, else nil.
    TLabelSupDlg* GetLabels() const;
    /// The labels that overlap the cursor interval, one line each ("Label\t" start "\t" end
    /// "\tms\t" text), for the copied readouts, the printout and the log; none without a strip.
    std::vector<std::string> LabelReadouts();

    bool OnCreate() override;
    /// The set decides whether its data may go (it asks the user).
    bool CanClose() override { return MultiCh->CanDiscard(true); }
    void OnDestroy() override;
    void OnSize(std::int32_t kind) override;
    void OnCommand(std::int32_t id, std::int32_t notifyCode, TWndHandle control) override;
    /// Page Up/Down, Left/Right (with Ctrl: the cursor), Up/Down, Home/End.
    std::unique_ptr<TAccelTable> CreateAccelerators() override;
    /// The mouse wheel, from any window of the display.
    void HandleMessage(TMessage& message) override;
    /// The wheel turned by delta (kWheelDelta a notch, positive away from the user) with the
    /// pointer at client x: scrolls the view an eighth of the strip a notch, toward the start
    /// when turned away; with control, zooms in (away) or out by two a notch about the sample
    /// under the pointer. Both go through the scroll bar and the zoom panel, as the keys do.
    void MouseWheel(std::int32_t delta, bool control, std::int32_t x);
    /// Columns a notch of the wheel scrolls: an eighth of the strip.
    static constexpr std::int32_t kWheelScrollDivisor = 8;

    // Operations the derived window extends; the set's events arrive here.
    virtual void LayoutHook() {}
    virtual void ChannelsAdded();
    virtual void ShowPlots(bool shown);
    virtual void SetRebuilt();
    virtual void WaveOpened() { SetRebuilt(); }
    virtual void OpenFailed(const char* /*fileName*/) {}
    virtual void FilterApplied(std::int32_t /*state*/) {}
    virtual void FiltersRemoved() {}
    virtual bool MayDiscard() { return true; }
    virtual void PendingStep() {}
    virtual void PlaybackFinished() {}
    virtual void OutOfMemory(std::int32_t /*channel*/) {}

protected:
    TMWndPlot();
    ~TMWndPlot();

    /// Makes the channel set from ports, with this window's events and plots, and its recording
    /// preset. Called once, by the derived window's constructor.
    void MakeMultiCh(TMultiChPorts ports, IRecPreset* preset);

private:
    class TEvents;

    /// The readout text of every plot that has one, after the pending steps ran.
    std::vector<std::string> PlotReadouts();
    /// The readout text of every analysis window, after the pending steps ran.
    std::vector<std::string> AnalysisReadouts();
    /// One top-level test or apply of a view: the views it visits, and where its analyses go.
    struct TViewWalk : TViewVisits {
        bool FirstAnalysis = false; ///< the next analysis replaces the windows after Position
        std::int32_t Position = 0;  ///< analysis windows placed so far
    };
    /// An analysis section of a view at the walk's next position: a window there that shows the
    /// same analysis is kept, otherwise the windows from there on make way for a new one. Nil
    /// (an empty section) places nothing.
    void PlaceAnalysis(TGenView* view, TViewWalk& walk);
    bool MatchesView(IStrInList& views, std::int32_t index, TViewWalk& walk);
    void ApplyView(IStrInList& views, std::int32_t index, TViewWalk& walk);
    void ApplyViewLines(IStrInList& views, IStrIn& reader, TViewWalk& walk);

    std::unique_ptr<TEvents> Events;
    TNotify WindowsChanged;
    TRef<TVK27Lib> Lib;
    TRef<TChSelectSup> Selector;
    TRef<TCursorSup> CursorCtl;
    TRef<TScaleSup> ScaleCtl;
    TRef<TScrollSup> ScrollCtl;
    TRef<TZoomSup> ZoomCtl;
    TRef<TMultiChLink> Layer; // the set's channel layer: outlives the set
    TRef<TMultiCh> MultiCh;   // released before the sink it reports to
    std::unique_ptr<TWavePreset> WavePreset;
    TWndHandle StatusBar;
    std::string StatusText;
    // After the layer and the set: the windows go first, leaving the layer's update list.
    std::array<TRef<TAnalyserWndLink>, kMaxAnalyses> Analyses;
    std::int32_t AnalysisCount = 0;
    TRef<TLabelWndLink> Labels; // made when first shown
    std::int32_t ReadoutCount = 0;
    // Turns of the wheel short of a notch, scrolling and zooming apart.
    std::int32_t ScrollWheelRest = 0;
    std::int32_t ZoomWheelRest = 0;
    bool Done = true;     ///< ends WaitUntilDone
    bool Waiting = false; ///< WaitUntilDone runs
};

} // namespace vk27
