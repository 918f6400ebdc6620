// The channel selector: hidden for one channel, a change by its up-down told once (to the sink or
// as a command), the up arrow toward channel 1, and a count below zero ignored.
#include "ui/ChSelectSup.h"

#include "ControlsFixture.h"
#include "wave/Notify.h"

#include <string>

namespace vk27 {
namespace {

// Creates a channel selector on the fake window adapter and drives it through its setters and its
// up-down. Make builds it with or without a notification sink, and that argument decides where a
// change is reported. The control id is shared by the creation and by the check on the command the
// parent records.
constexpr std::int32_t kId = 321;

class ChSelectTest : public ControlsTest {
protected:
    TRef<TChSelectSup> Make(ENotify* notify)
    {
        // notify may be null, and changes then reach Parent as commands. A failed creation is
        // recorded without ending the test, because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        TRef<TChSelectSup> selector(New<TChSelectSup>(notify));
        EXPECT_TRUE(selector->CreateSelector(10, 0, kId, Parent->GetHandle()));
        return selector;
    }
};

TEST_F(ChSelectTest, ShowsOnlyForTwoChannelsOrMoreAndIgnoresANegativeCount)
{
    TRef<TChSelectSup> selector = Make(nullptr);
    EXPECT_FALSE(selector->IsVisible());
    EXPECT_EQ(selector->ChannelCount(), 1);
    EXPECT_EQ(selector->GetCurrent(), 1);
    selector->SetChannelCount(4);
    EXPECT_TRUE(selector->IsVisible());
    EXPECT_EQ(selector->ChannelCount(), 4);
    selector->SetChannelCount(-3);
    EXPECT_TRUE(selector->IsVisible());
    EXPECT_EQ(selector->ChannelCount(), 4);
    // Channel 9 is limited to the count of 4, in the edit's text too.
    selector->SetCurrent(9);
    EXPECT_EQ(selector->GetCurrent(), 4);
    EXPECT_EQ(TextOf(selector->GetEdit()), "4");
    // Lowering the count to 2 pulls the current channel down from 4.
    selector->SetChannelCount(2);
    EXPECT_EQ(selector->GetCurrent(), 2);
    selector->SetChannelCount(1);
    EXPECT_FALSE(selector->IsVisible());
    selector->EnableSelector(false);
    EXPECT_FALSE(Enabled(selector->GetEdit()));
    EXPECT_FALSE(Enabled(selector->GetSpin()));
    selector->EnableSelector(true);
    EXPECT_TRUE(Enabled(selector->GetSpin()));
}

struct TNotifyCase {
    const char* Name;
    bool WithSink;
};

const TNotifyCase kNotifyCases[] = {{"to_the_sink", true}, {"as_a_command", false}};

class ChSelectNotify : public ChSelectTest, public testing::WithParamInterface<TNotifyCase> {};

TEST_P(ChSelectNotify, TellsEachChangeByTheUpDownOnce)
{
    std::vector<std::int32_t> told;
    // Declared before the selector, so the sink outlives the local reference to it.
    TNotify sink([&](ENotify&, std::int32_t code) { told.push_back(code); });
    TRef<TChSelectSup> selector = Make(GetParam().WithSink ? &sink : nullptr);
    selector->SetChannelCount(3);
    // SetCurrent tells nobody.
    selector->SetCurrent(2);
    TUpDown& spin = UpDown(selector->GetSpin());
    // Up goes to lower channel numbers; at channel 1 it stops.
    spin.StepBy(true);
    spin.StepBy(true);
    EXPECT_EQ(selector->GetCurrent(), 1);
    spin.StepBy(false);
    spin.StepBy(false);
    EXPECT_EQ(selector->GetCurrent(), 3);
    // From channel 2 the four steps give 1, 1, 2 and 3: the blocked second step is no change and
    // is not told.
    const std::size_t changes = 3;
    if (GetParam().WithSink) {
        EXPECT_EQ(told, std::vector<std::int32_t>(changes, 0));
        EXPECT_TRUE(Parent->Commands.empty());
    } else {
        // Stops here on a wrong count, so the indexing below never touches an empty list.
        ASSERT_EQ(Parent->Commands.size(), changes);
        EXPECT_EQ(Parent->Commands[0].Id, static_cast<std::uint32_t>(kId));
        EXPECT_TRUE(Parent->Commands[0].From == selector->GetHandle());
    }
    // The focus is handed back to the dialog.
    EXPECT_TRUE(Fake.GetFocus() == Parent->GetHandle());
}

INSTANTIATE_TEST_SUITE_P(ChSelect, ChSelectNotify, testing::ValuesIn(kNotifyCases),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace
} // namespace vk27
