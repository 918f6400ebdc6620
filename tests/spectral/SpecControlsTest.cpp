// The switches of the spectrum window: each action from a given state and what it leaves on,
// off, enabled and shown; the settings lines; which cursor moves restart the analysis.
#include "spectral/SpecControls.h"

#include <functional>
#include <gtest/gtest.h>

namespace vk27 {
namespace {

// Drives TSpecControls through its setters and settings lines, then checks the values it reports.
// For the switching table, StateOf flattens what Slice() and States() return into one TState, so a
// single comparison covers the switches that are on and also those enabled or shown. The other
// tests read the window length, the order, the settings text and the cursor answers directly. Most
// of them attach a channel first, because its sample period in ms converts between lengths in ms
// and in samples.
struct TState {
    bool Align, Lta;
    ESpecKind Kind;
    bool Dct, Mmt, Avg;
    bool AlignEnabled, LtaEnabled, DctEnabled, MmtEnabled, AvgEnabled, AvgVisible, OrderVisible;
};

// Fills TState by position, so this list must keep the order of the declaration: two swapped bools
// would still compile and compare the wrong switches.
TState StateOf(const TSpecControls& c)
{
    const TSpecSliceSettings& s = c.Slice();
    const TSpecControlStates& e = c.States();
    return {s.AlignOn,    s.LtaOn,        s.Kind,        s.DctOn,      s.MomentsOn,
            s.BandsOn,    e.AlignEnabled, e.LtaEnabled,  e.DctEnabled, e.MmtEnabled,
            e.AvgEnabled, e.AvgVisible,   e.OrderVisible};
}

// A field added to TState must be added here too, or the table would pass whatever its value.
bool operator==(const TState& a, const TState& b)
{
    return a.Align == b.Align && a.Lta == b.Lta && a.Kind == b.Kind && a.Dct == b.Dct && a.Mmt == b.Mmt &&
           a.Avg == b.Avg && a.AlignEnabled == b.AlignEnabled && a.LtaEnabled == b.LtaEnabled &&
           a.DctEnabled == b.DctEnabled && a.MmtEnabled == b.MmtEnabled && a.AvgEnabled == b.AvgEnabled &&
           a.AvgVisible == b.AvgVisible && a.OrderVisible == b.OrderVisible;
}

constexpr auto H = ESpecKind::Hamming;
constexpr auto R = ESpecKind::Rect;
constexpr auto LP = ESpecKind::Lpc;

// Each row compares the whole state after its action, so a side effect on a switch the action does
// not name fails the row too.
TEST(SpecControls, SwitchingTable)
{
    using TAction = std::function<void(TSpecControls&)>;
    struct TCase {
        const char* Name;
        TAction Before, Action;
        TState After;
    };
    const TAction none = [](TSpecControls&) {};
    //                                  align  lta    kind dct    mmt    avg    | alignE ltaE   dctE   mmtE
    //                                  avgE   avgV   ordV
    const TCase cases[] = {
        {"defaults",
         none,
         none,
         {false, false, H, false, false, false, true, true, true, true, true, true, false}},
        {"LTA on forces Hamming and disables Align",
         [](auto& c) {
             // Both settings conflict with LTA, so the row shows the window going from R to H and
             // Align going off in one call.
             c.SetKind(R);
             c.SetAlign(true);
         },
         [](auto& c) { c.SetLta(true); },
         {false, true, H, false, false, false, false, true, true, true, true, true, false}},
        {"Align on turns LTA off",
         [](auto& c) { c.SetLta(true); },
         [](auto& c) { c.SetAlign(true); },
         {true, false, H, false, false, false, true, true, true, true, true, true, false}},
        {"rectangular turns avg and LTA off",
         [](auto& c) {
             c.SetLta(true);
             c.SetBands(true);
         },
         [](auto& c) { c.SetKind(R); },
         {false, false, R, false, false, false, true, false, true, true, false, true, false}},
        {"rectangular keeps DCT",
         [](auto& c) { c.SetDct(true); },
         [](auto& c) { c.SetKind(R); },
         {false, false, R, true, false, false, true, false, true, true, false, true, false}},
        {"LPC turns every post-processing and LTA off",
         [](auto& c) {
             c.SetLta(true);
             c.SetMoments(true);
         },
         [](auto& c) { c.SetKind(LP); },
         {false, false, LP, false, false, false, true, false, false, false, false, false, true}},
        {"Hamming enables everything again",
         [](auto& c) { c.SetKind(LP); },
         [](auto& c) { c.SetKind(H); },
         {false, false, H, false, false, false, true, true, true, true, true, true, false}},
        {"avg turns DCT off and forces Hamming",
         [](auto& c) {
             // Avg is disabled under the rectangular window, yet the setter still acts: it
             // switches the window to Hamming rather than being ignored.
             c.SetKind(R);
             c.SetDct(true);
         },
         [](auto& c) { c.SetBands(true); },
         {false, false, H, false, false, true, true, true, true, true, true, true, false}},
        {"Mmt after LPC forces Hamming",
         [](auto& c) { c.SetKind(LP); },
         [](auto& c) { c.SetMoments(true); },
         {false, false, H, false, true, false, true, true, true, true, true, true, false}},
        {"DCT keeps the rectangular window",
         [](auto& c) {
             // Moments are on beforehand to show that DCT replaces them. Neither setter leaves the
             // rectangular window, unlike Mmt after LPC.
             c.SetKind(R);
             c.SetMoments(true);
         },
         [](auto& c) { c.SetDct(true); },
         {false, false, R, true, false, false, true, false, true, true, false, true, false}},
    };
    for (const TCase& c : cases) {
        // New controls for each row, so nothing carries over from the row before.
        TSpecControls controls;
        controls.AttachChannel(0.1);
        c.Before(controls);
        c.Action(controls);
        EXPECT_TRUE(StateOf(controls) == c.After) << c.Name;
    }
}

TEST(SpecControls, WindowLengthFollowsTheSettingOnlyWhileAlignedOrAveraging)
{
    TSpecControls c;
    c.AttachChannel(0.1); // 10 kHz
    EXPECT_EQ(c.WindowLen(), 200);
    c.SetWindowMs(5.0);
    EXPECT_EQ(c.WindowLen(), 200) << "the selection is analysed: the length waits";
    c.SetAlign(true);
    // The 5 ms set earlier takes effect now without being set again: 5 / 0.1 = 50 samples.
    EXPECT_EQ(c.WindowLen(), 50);
    // 0.5 ms would be 5 samples; the length is raised to the minimum of 16.
    c.SetWindowMs(0.5);
    EXPECT_EQ(c.WindowLen(), 16);
    // 500 ms would be 5000 samples; the length is capped at 1024.
    c.SetWindowMs(500.0);
    EXPECT_EQ(c.WindowLen(), 1024);
    // A length in samples is stored back as ms: 300 * 0.1 = 30.
    c.SetWindowLen(300);
    EXPECT_DOUBLE_EQ(c.Slice().WindowMs, 30.0);
}

TEST(SpecControls, OrderFollowsTheSamplingRate)
{
    TSpecControls c;
    c.AttachChannel(0.1);
    EXPECT_EQ(c.Slice().NCoef, 12) << "10 kHz: the rate in kHz plus 2";
    c.SetNCoef(18);
    // Two coefficients are left out of the duration: (18 - 2) * 0.1 = 1.6 ms.
    EXPECT_DOUBLE_EQ(c.NCoefMs(), 1.6);
    // A new rate keeps the chosen duration instead of returning to the default: 1.6 / 0.05 + 2 =
    // 34, where 20 kHz plus 2 would give 22.
    c.AttachChannel(1.0 / 20.0);
    EXPECT_EQ(c.Slice().NCoef, 34);
    // Orders outside 2 to 256 are moved to the nearer limit.
    c.SetNCoef(1000);
    EXPECT_EQ(c.Slice().NCoef, 256);
    c.SetNCoef(0);
    EXPECT_EQ(c.Slice().NCoef, 2);
}

TEST(SpecControls, SettingsLinesRoundTrip)
{
    TSpecControls c;
    for (const char* line :
         {"CH=3", "align=final", "window_ms=25", "preem=false", "spec_window=LP", "ncoef=14"})
        EXPECT_TRUE(c.ParseSetting(line)) << line;
    EXPECT_FALSE(c.ParseSetting("scale=2"));
    c.AttachChannel(0.1);
    // Set after attaching, since attaching a channel can change the order.
    c.SetNCoef(14);
    const std::string text = c.SettingsText();
    EXPECT_EQ(text,
              "CH=3\r\nalign=final\r\nwindow_ms=25.000\r\npreem=false\r\nspec_window=LP\r\nncoef=14\r\n");
    TSpecControls again;
    // Relies on each line, the last one included, ending in CRLF: the search then succeeds every
    // time and the rest shrinks to empty.
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find("\r\n");
        EXPECT_TRUE(again.ParseSetting(rest.substr(0, end)));
        rest.remove_prefix(end + 2);
    }
    again.AttachChannel(0.1);
    again.SetNCoef(14);
    EXPECT_EQ(again.SettingsText(), text);
    // Align is on, so the length follows the parsed setting: 25 / 0.1 = 250 samples.
    EXPECT_EQ(again.WindowLen(), 250);

    TSpecControls other;
    EXPECT_TRUE(other.ParseSetting("align=final"));
    EXPECT_TRUE(other.ParseSetting("align=somewhere"));
    EXPECT_TRUE(other.Slice().AlignOn && other.Slice().AlignFinal) << "the previous cursor choice stays";
    // LTA shares the align key, so choosing it also turns Align off.
    EXPECT_TRUE(other.ParseSetting("align=LTA"));
    EXPECT_TRUE(other.Slice().LtaOn && !other.Slice().AlignOn);
    EXPECT_TRUE(other.ParseSetting("post_process=avg"));
    EXPECT_NE(other.SettingsText().find("post_process=avg\r\n"), std::string::npos);
}

TEST(SpecControls, OnlyTheCursorsInUseRestartTheAnalysis)
{
    TSpecControls c;
    // With neither Align nor LTA on, moving either cursor restarts the analysis.
    EXPECT_TRUE(c.Cursor1Restarts() && c.Cursor2Restarts());
    c.SetAlign(true);
    EXPECT_TRUE(c.Cursor1Restarts());
    EXPECT_FALSE(c.Cursor2Restarts());
    // AlignFinal selects the cursor that counts while Align is on: the first when false, the
    // second when true.
    c.SetAlignFinal(true);
    EXPECT_FALSE(c.Cursor1Restarts());
    EXPECT_TRUE(c.Cursor2Restarts());
}

} // namespace
} // namespace vk27
