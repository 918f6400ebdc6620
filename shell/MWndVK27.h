// The application's main window: the menus, buttons and status label, the open dispatch and the
// start-up and loop entry points of the program.
#pragma once

#include "acquisition/PreDef.h"
#include "shell/MWndPlot.h"
#include "shell/OpenFile.h"
#include "shell/ReadFailureBox.h"
#include "shell/ShellState.h"
#include "shell/StartMode.h"
#include "ui/framework/MenuCtl.h"
#include "wavefile/WFileLst.h"
#include "wavefile/WaveFileReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

class TFiltPreset;
class TPlayWnd;

/// Command ids of the main window's menus and buttons.
namespace cmd {
inline constexpr std::int32_t kOpen = 101;
inline constexpr std::int32_t kAddPlot = 102;
inline constexpr std::int32_t kNewPlot = 103;
inline constexpr std::int32_t kNewSession = 104;
inline constexpr std::int32_t kSaveRecorded = 105;
inline constexpr std::int32_t kExportWave = 106;
inline constexpr std::int32_t kExportHeader = 107;
inline constexpr std::int32_t kPrev = 108;
inline constexpr std::int32_t kNext = 109;
inline constexpr std::int32_t kSelectWave = 110;
inline constexpr std::int32_t kAutoFilt = 111;
inline constexpr std::int32_t kExit = 199;
inline constexpr std::int32_t kCopyImage = 201;
inline constexpr std::int32_t kCopyReadouts = 202;
inline constexpr std::int32_t kPrintImage = 203;
inline constexpr std::int32_t kLogReadouts = 204;
inline constexpr std::int32_t kAnnotateLog = 205;
inline constexpr std::int32_t kViewLog = 206;
inline constexpr std::int32_t kMeasureSequence = 207;
inline constexpr std::int32_t kAddIndex = 208;
inline constexpr std::int32_t kCal = 291;
inline constexpr std::int32_t kMenuButtons = 301;
inline constexpr std::int32_t kWavePlots = 302;
inline constexpr std::int32_t kPitchTrace = 303;
inline constexpr std::int32_t kRmsTrace = 304;
inline constexpr std::int32_t kUglotTrace = 305;
inline constexpr std::int32_t kAnalysisWindow1 = 311; ///< 311-314
inline constexpr std::int32_t kTimeFreqA = 321;
inline constexpr std::int32_t kTimeFreqB = 322;
inline constexpr std::int32_t kLabel = 331;
inline constexpr std::int32_t kMarkLabel = 332;
inline constexpr std::int32_t kSpec = 341;
inline constexpr std::int32_t kReadout = 342;
inline constexpr std::int32_t kXY = 343;
inline constexpr std::int32_t kJitter = 344;
inline constexpr std::int32_t kViewPreset1 = 401; ///< 401-416
inline constexpr std::int32_t kRecord = 501;
inline constexpr std::int32_t kPlayInterval = 601;
inline constexpr std::int32_t kPlayToEnd = 602;
inline constexpr std::int32_t kPlaySequence = 603;
inline constexpr std::int32_t kPlayStop = 604;
inline constexpr std::int32_t kMonoOnly = 605;
inline constexpr std::int32_t kBinaural = 606;
inline constexpr std::int32_t kDelay = 611;
inline constexpr std::int32_t kHipass = 701;
inline constexpr std::int32_t kSine = 702;
inline constexpr std::int32_t kFilterPreset = 704;
inline constexpr std::int32_t kCopyFilter = 705;
inline constexpr std::int32_t kFilterModule1 = 801; ///< 801-816
inline constexpr std::int32_t kAbout = 901;
/// Posted after the windows changed: the View menu and the button bar are rebuilt.
inline constexpr std::int32_t kRebuildViewMenu = 10020;
/// Posted by the measurement sequence once a wave is shown: its line is measured.
inline constexpr std::int32_t kMeasureStep = 10021;
} // namespace cmd

inline constexpr std::int32_t kMainWidth = 500;
inline constexpr std::int32_t kMainHeight = 400;
inline constexpr std::int32_t kMaxViewPresetItems = 16;

class TMWndVK27 : public TMWndPlot {
public:
    /// startDir: the start directory (waveDir, baseDir and the directories below it).
    explicit TMWndVK27(const std::string& startDir);

    /// Makes the platform window: caption by the rules of MainWindowCaption, overlapped style,
    /// kMainWidth x kMainHeight at the default position, hidden, with its menus and controls.
    bool CreateMainWindow();

    /// The open dispatch (see TOpenDispatch::OpenFile).
    bool OpenFile(const std::string& name, bool append, bool interactive);

    /// Whether a wave is shown: a file was read into the channel set since it was last laid out
    /// empty. The empty plot of the recording preset is not a wave.
    bool IsWaveShown() const { return !ShownWave.empty(); }
    /// The file of the wave shown (as it was named when opened); empty when none is.
    const std::string& GetShownWave() const { return ShownWave; }
    /// Whether the channel set has a wave list open.
    bool IsWaveListOpen();

    /// Lays out an empty plot from the recording preset of the channel set; false (and the set
    /// unchanged) when the preset has no channels or the shown data may not be discarded.
    bool NewPlotFromPreset();

    /// The caption the window should have now.
    std::string CurrentCaption() const;
    void RefreshCaption();
    /// Rebuilds the View menu (its "&Open" submenu included) and the button bar mirroring it.
    void RebuildViewMenu();
    void RebuildFilterMenu();
    /// The menu items and buttons that follow the shown wave: called after each wave change.
    void UpdateWaveCommands();
    /// The box for a file that could not be opened: its name, captioned "Not a sound file" or
    /// "File not found", OK and Cancel.
    void ShowOpenFailure(const std::string& name);

    /// Log readouts: the log block appended to the session log and the wave and cursor interval
    /// to the session's measure.lst. False, with "Unable to write " + the log's name said and
    /// the log still pending, when the block did not reach the log.
    bool Log();
    /// Starts the measurement sequence on the wave shown, one line a wave into file (appended):
    /// each wave is measured, then the next opens, until the last, a wave that fails to open,
    /// a refusal, or the sequence's own Stop. False when no wave is shown or one runs already.
    bool StartMeasureSequence(const std::string& file);
    /// Ends the running sequence (measuring and stepPending cleared, Play back, MarkDone).
    void EndMeasureSequence();
    bool IsMeasuring() const { return Measuring; }
    const std::string& GetSequenceFile() const { return SequenceFile; }
    /// Whether the window is on screen. A hidden window (run for automation) never waits for
    /// an answer: where it would ask, the sequence ends, and what it would say goes unsaid.
    bool IsOnScreen();

    /// The recording preset kept by the shell for matching opened waves; the set has its own.
    IRecPreset& GetRecPreset() { return *RecPreset; }
    ICalPreset& GetCalPreset() { return *CalPreset; }
    TFiltPreset& GetFiltPreset() { return *FiltPreset; }

    TShellState& GetState() { return State; }
    std::int32_t GetPlayMode() const { return PlayMode; }
    bool IsAutoFilt() const { return AutoFilt; }
    TWndHandle GetPlayButton() const { return PlayButton; }
    TWndHandle GetPrevButton() const { return PrevButton; }
    TWndHandle GetNextButton() const { return NextButton; }
    TWndHandle GetStatusLabel() const { return StatusLabel; }
    TMenuHandle GetViewMenu() const { return ViewMenu; }
    TMenuHandle GetViewOpenMenu() const { return ViewOpenMenu; }
    TMenuHandle GetFilterMenu() const { return FilterMenu; }
    TMenuCtl& GetMenuButtons() { return MenuButtons; }

    bool OnCreate() override;
    void OnCommand(std::int32_t id, std::int32_t notifyCode, TWndHandle control) override;
    /// Posts the rebuild of the View menu and the button bar (once until it ran).
    void LayoutHook() override;
    /// The layout, then the button bar where the zoom panel leaves room for it.
    void OnSize(std::int32_t kind) override;

    void ChannelsAdded() override;
    void SetRebuilt() override;
    void WaveOpened() override;
    void OpenFailed(const char* fileName) override;
    /// A pending log is written before the data shown goes.
    bool MayDiscard() override;
    /// Says, once the current step is done, which channels found no memory for their samples.
    void OutOfMemory(std::int32_t channel) override;
    void PlaybackFinished() override;
    /// The player and the Play commands (601-604).
    TPlayWnd& GetPlayback() { return *Playback; }

protected:
    ~TMWndVK27();

private:
    class THost;

    TMenuHandle BuildMenuBar();
    void FillViewOpenMenu();
    void ShowMenuButtons();
    /// The set shows another wave, or an empty plot (waveName empty).
    void WaveChanged(const std::string& waveName);
    /// After a preset list: the presets take the sections and settings it gave, and its first
    /// plot preset (if any) lays out a new empty plot.
    void ApplyPresetList();
    /// View preset index of the preset list, when it has one.
    void ApplyViewNumber(std::int32_t index, bool resetWindows);
    void CommandOpen();
    void CommandAddPlot();
    /// New plot: the rate, duration and channel preset of an empty plot, then the plot and the
    /// recording preset's view.
    void CommandNewPlot();
    void CommandSelectWave();
    void CommandFilterPreset();
    /// Export wave: the shown channels (the cursor interval, when the cursors are inside the
    /// view) in a file and format the user chooses.
    void CommandExportWave();
    /// Export header: the header of the shown channels, without samples.
    void CommandExportHeader();
    void CommandAbout();
    void ToggleAutoFilt();
    void CommandViewLog();
    void CommandMeasureSequence();
    /// The sequence's line for the wave shown; then Next, or the end.
    void MeasureStep();
    /// Next within the sequence: a wave whose channels differ (count, a name or a unit) is
    /// measured only when the user agrees.
    void SequenceNext();
    /// Copy: the selected channel again, through the identity filter, as a new channel.
    void CommandCopyChannel();
    /// A box that waits for no one when the window is hidden (then the answer is Cancel).
    std::int32_t Ask(const std::string& text, const std::string& caption, std::uint32_t flags);
    void TogglePlayMode(std::int32_t mode);
    /// The Play button and the Play menu while playing (or in a play sequence) and after.
    void PlayingChanged(bool playing);

    TShellState State;
    std::unique_ptr<THost> Host;
    std::unique_ptr<TOpenDispatch> Dispatch;
    TRef<ICalPreset> CalPreset;
    TRef<IRecPreset> RecPreset;
    TRef<TWaveFileReader> FileReader; // the set's files; says why a save failed
    TRef<TWaveFileList> WaveList;     // the set's neighbours; its recent names serve Add index
    std::unique_ptr<TFiltPreset> FiltPreset;
    std::string ShownWave;
    std::string OpeningName; ///< the file OpenWave is reading, for the set's wave-opened event

    TMenuHandle ViewMenu;
    TMenuHandle ViewOpenMenu;
    TMenuHandle FilterMenu;
    TWndHandle PlayButton;
    TWndHandle PrevButton;
    TWndHandle NextButton;
    TWndHandle StatusLabel;
    TMenuCtl MenuButtons;
    bool ViewMenuDue = false; // a rebuild of the View menu is posted
    std::int32_t PlayDelayMs = 0;
    std::int32_t NextDelayMs = 0;
    std::int32_t PlayMode = 0; ///< 0 all channels, 1 mono only, 2 binaural
    bool AutoFilt = false;     ///< "A&uto filt" is checked: Prev and Next keep the filters
    std::string SequenceFile;  ///< data file of the running measurement sequence
    bool Measuring = false;    ///< a measurement sequence runs
    bool StepPending = false;  ///< its next line is posted

    std::vector<std::int32_t> ShortChannels; ///< found no memory, not yet told
    TInvokeTimer ShortReport;
    TReadFailureBox ReadFailures{*this};
    std::unique_ptr<TPlayWnd> Playback; // last: it stops playing before the rest goes
};

/// The Export dialog's title: what the cursors select of the displayed range.
[[nodiscard]] std::string ExportTitle(std::int32_t cursor1, std::int32_t cursor2, std::int32_t viewFirst,
                                      std::int32_t viewLast);

/// Creates the main window in the current directory, lays out the empty plot of the recording
/// preset and opens the files in order (appending once a wave is shown, never interactive);
/// makes it active and, when show is set, visible. None when the window could not be created.
TRef<TMWndVK27> StartMainWindow(bool show, const std::vector<std::string>& files);

/// Shows the window in stand-alone mode (in automation mode it stays hidden until a client asks),
/// runs the message loop until the window is destroyed, and answers the exit code.
std::int32_t RunMessageLoop(TMWndVK27& window, TStartMode mode);

} // namespace vk27
