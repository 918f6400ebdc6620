// The links of the control bar on the fake adapter: their fixed sizes, the channel each control
// is attached to, the checked channel indexes, and where the spectrum window goes.
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/ChSelectSup.h"
#include "ui/CursorSup.h"
#include "ui/ScaleSup.h"
#include "ui/ScrollSup.h"
#include "ui/VK27Link.h"
#include "ui/ZoomSup.h"
#include "ui/framework/GenDef.h"
#include "wave/MultiCh.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace vk27 {
namespace {

// Being in the unnamed namespace, this type is separate from the TParentWnd of the control
// fixture. The protected destructor rules out a local instance, so the fixture holds it through a
// TRef.
class TParentWnd : public TGenWnd {
protected:
    ~TParentWnd() = default;
};

class LinkTest : public testing::Test {
protected:
    LinkTest()
    {
        // The adapter has to be installed before Create below, since the windows of these tests
        // are made on the fake platform.
        InstallPlatform(&Fake, &Prompter, nullptr);
        Parent = New<TParentWnd>();
        Parent->Create("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, {});
        Set = New<TMultiCh>(TMultiChPorts{});
        // Three channels; the second is the selected one.
        IMultiWaveObj* channels = Set->GetReader();
        // The object from BeginNew is passed to AddChannel twice more, and the count ends at 3,
        // which ChannelIndexesAreChecked asserts.
        IWaveObj* first = channels->BeginNew();
        channels->AddChannel(first);
        channels->AddChannel(first);
        channels->EndNew();
        // Selecting the second channel, not the first, lets the tests tell index 0 (the selected
        // channel) from index 1.
        Set->SelectChannel(2);
    }
    ~LinkTest() override
    {
        // The window is destroyed and both references are dropped while the fake is still
        // installed; the platform pointers are cleared last, before the members they point to are
        // destroyed.
        Parent->DestroyPlatformWindow();
        Parent = TRef<TParentWnd>();
        Set = TRef<TMultiCh>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    TSize SizeOf(TGenSup& sup)
    {
        const TRect r = sup.GetClientRect();
        return {r.Right - r.Left, r.Bottom - r.Top};
    }

    // Declared first and so destroyed last, after the members that may still use it.
    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TParentWnd> Parent;
    TRef<TMultiCh> Set;
};

// Index 0 resolves to the selected channel, 1 to the count resolve to themselves, and an index
// outside that range or a null set gives null.
TEST_F(LinkTest, ChannelIndexesAreChecked)
{
    ASSERT_EQ(Set->GetChannelCount(), 3);
    struct TCase {
        std::int32_t Index;
        IWaveObj* Expected;
    };
    // With three channels, 4 is the first index past the end; the two limits of the type would
    // expose a range check that overflows.
    const TCase cases[] = {
        {0, Set->GetChannel(2)},
        {1, Set->GetChannel(1)},
        {3, Set->GetChannel(3)},
        {4, nullptr},
        {-1, nullptr},
        {std::numeric_limits<std::int32_t>::min(), nullptr},
        {std::numeric_limits<std::int32_t>::max(), nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(LinkChannel(Set.Get(), c.Index), c.Expected);
    }
    EXPECT_EQ(LinkChannel(nullptr, 0), nullptr);
}

TEST_F(LinkTest, ControlsHaveTheirFixedSizesAndFollowTheSelectedChannel)
{
    // Each row erases its link type behind functions. The static_casts hold only because Make, Sup
    // and Wave of one row name the same class, so a new row must keep them in step.
    struct TCase {
        const char* Name;
        std::function<IWndLink*()> Make;
        std::function<TGenSup&(IWndLink&)> Sup;
        std::function<IWaveObj*(IWndLink&)> Wave; // null: shows no wave
        TSize Size;
        bool MoveKeepsSize;
    };
    const TCase cases[] = {
        {"cursor",
         [&] { return New<TCursorCtlLink>(101, Set.Get()); },
         [](IWndLink& l) -> TGenSup& { return static_cast<TCursorCtlLink&>(l).Control(); },
         [](IWndLink& l) { return static_cast<TCursorCtlLink&>(l).Control().GetWave(); },
         {174, 22},
         false},
        {"scale",
         [&] { return New<TScaleCtlLink>(102, Set.Get()); },
         [](IWndLink& l) -> TGenSup& { return static_cast<TScaleCtlLink&>(l).Control(); },
         [](IWndLink& l) { return static_cast<TScaleCtlLink&>(l).Control().GetWave(); },
         {130, 22},
         false},
        {"scroll",
         [&] { return New<TScrollCtlLink>(103, Set.Get()); },
         [](IWndLink& l) -> TGenSup& { return static_cast<TScrollCtlLink&>(l).Control(); },
         [](IWndLink& l) { return static_cast<TScrollCtlLink&>(l).Control().GetWave(); },
         {250, 22},
         true},
        {"zoom",
         [&] { return New<TZoomCtlLink>(104, Set.Get()); },
         [](IWndLink& l) -> TGenSup& { return static_cast<TZoomCtlLink&>(l).Control(); },
         [](IWndLink& l) { return static_cast<TZoomCtlLink&>(l).Control().GetWave(); },
         {184, 22},
         true},
        {"selector",
         [&] { return New<TChSelectLink>(105, Set.Get()); },
         [](IWndLink& l) -> TGenSup& { return static_cast<TChSelectLink&>(l).Selector(); },
         nullptr,
         {56, 22},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<IWndLink> link(c.Make());
        EXPECT_FALSE(link->IsOpen());
        // The 999 x 999 asked for must be ignored: the size checked below is the control's own.
        ASSERT_TRUE(link->Create(10, 5, 999, 999, Parent->GetHandle()));
        EXPECT_TRUE(link->IsOpen());
        TGenSup& sup = c.Sup(*link);
        EXPECT_EQ(SizeOf(sup), c.Size);
        // An empty std::function tests false, which skips the selector row.
        if (c.Wave) {
            // Nothing has attached a channel explicitly, so Create alone must have picked the
            // selected one.
            EXPECT_EQ(c.Wave(*link), Set->GetChannel(2));
        }
        link->Move(0, 0, 300, 40);
        // The scroll and zoom controls keep their size on a move; the other three take the 300 x
        // 40 given.
        const TSize moved = c.MoveKeepsSize ? c.Size : TSize{300, 40};
        EXPECT_EQ(SizeOf(sup), moved);
        link->Close();
        EXPECT_FALSE(link->IsOpen());
    }
}

TEST_F(LinkTest, ScaleLinkAttachesWithinTheSetOnly)
{
    TRef<TScaleCtlLink> link(New<TScaleCtlLink>(102, Set.Get()));
    ASSERT_TRUE(link->Create(0, 0, 130, 22, Parent->GetHandle()));
    link->AttachChannel(3);
    EXPECT_EQ(link->Control().GetWave(), Set->GetChannel(3));
    // Outside 0..count the control keeps its channel.
    link->AttachChannel(4);
    // A negative index must be refused like one past the end, not taken as the selected channel.
    link->AttachChannel(-1);
    EXPECT_EQ(link->Control().GetWave(), Set->GetChannel(3));
    // The control shows channel 3 here, so a change to channel 2 proves that 0 was resolved to the
    // selection.
    link->AttachChannel(0);
    EXPECT_EQ(link->Control().GetWave(), Set->GetChannel(2));
    link->Close();
}

TEST_F(LinkTest, CursorLinkReassertsAndStepsTheCursor)
{
    TRef<TCursorCtlLink> link(New<TCursorCtlLink>(101, Set.Get()));
    ASSERT_TRUE(link->Create(0, 0, 174, 22, Parent->GetHandle()));
    IWaveObj* wave = Set->GetChannel(2);
    wave->SetView(0, 999, 100, 900);
    // Cursor 1 adds 1 and cursor 2 adds 100, so 101 means one notice of each.
    std::int32_t told = 0;
    class TCounter final : public TWaveView {
    public:
        explicit TCounter(std::int32_t& told) : Told(told) {}
        void Cursor1Changed() override { ++Told; }
        void Cursor2Changed() override { Told += 100; }
        std::int32_t& Told;
    } counter(told);
    // Watching starts after SetView, so notices from setting up the view are not counted.
    counter.Watch(wave);
    // Reasserting must notify the views although the position is unchanged: the cursors are still
    // at 100 and 900 afterwards.
    link->ReassertCursor1();
    link->ReassertCursor2();
    EXPECT_EQ(told, 101);
    EXPECT_EQ(wave->GetCursor1(), 100);
    EXPECT_EQ(wave->GetCursor2(), 900);
    // The counter is a local object, so it stops watching before it goes out of scope.
    counter.Watch(nullptr);
    link->Close();
}

TEST_F(LinkTest, SelectorHidesItselfBelowTwoChannels)
{
    TRef<TChSelectLink> link(New<TChSelectLink>(105, Set.Get()));
    ASSERT_TRUE(link->Create(0, 0, 56, 22, Parent->GetHandle()));
    link->SetChannelCount(1);
    EXPECT_FALSE(link->Selector().IsVisible());
    link->SetChannelCount(2);
    EXPECT_TRUE(link->Selector().IsVisible());
    link->SetChannelCount(3);
    link->SetChannel(3);
    EXPECT_EQ(link->GetChannel(), 3);
    link->Close();
}

// The rectangle depends on the desktop alone, so no fixture is needed.
TEST(SpectrumWindow, CentredAcrossTheDesktopAboveItsBottom)
{
    struct TCase {
        TRect Desktop;
        TRect Expected;
    };
    // The window is 624 x 280 and ends 30 above the desktop's bottom. For 1920 x 1080, left is
    // (1920 - 624) / 2 = 648 and top is 1080 - 30 - 280 = 770. The second desktop starts at -1280,
    // so its left edge must be added: -1280 + 328 = -952.
    const TCase cases[] = {
        {{0, 0, 1920, 1080}, {648, 770, 1272, 1050}},
        {{-1280, 0, 0, 1024}, {-952, 714, -328, 994}},
        // A desktop smaller than the window: it still has its size.
        {{0, 0, 400, 200}, {-112, -110, 512, 170}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SpectrumWindowRect(c.Desktop), c.Expected);
}

} // namespace
} // namespace vk27
