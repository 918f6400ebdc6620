/*
 * Exercises a wave object through its public calls and checks both the state it reports and the
 * notifications it sends. Recording views registered with the object note what they are told, in
 * lists of their own and optionally in a shared log that shows the order between views. Sources
 * are mostly constant or ramp pipes, so expected sample values can be worked out by hand. A view
 * on the stack has to be removed before it goes out of scope, because the object calls Detach on
 * views still registered when it is destroyed. The later tests follow samples through filters,
 * images and slices, comparing whole value lists.
 */
#include "wave/WaveObj.h"

#include "WaveTestUtil.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

using test::Describe;
using test::Ramp;

// Records what it is told; an optional hook runs inside each notification.
class TRecView final : public EWaveView {
public:
    // With no log given, the view keeps only its own Events, which is enough when a single view is
    // under test.
    explicit TRecView(std::string name = "v", std::vector<std::string>* log = nullptr)
        : Name(std::move(name)), Log(log)
    {
    }
    ~TRecView() = default;

    // Answers from Agree and records nothing, so asking does not disturb the event lists being
    // compared.
    bool CanDiscard(bool) override { return Agree; }
    void ImageChanged(bool reset) override { Note(reset ? "image+reset" : "image"); }
    void Detach() override { Note("detach"); }
    void LengthChanged() override { Note("length"); }
    void ViewChanged() override { Note("view"); }
    void ScrollChanged() override { Note("scroll"); }
    void Cursor1Changed() override { Note("cursor1"); }
    void Cursor2Changed() override { Note("cursor2"); }
    void SpanChanged() override { Note("span"); }
    void DisplayChanged() override { Note("display"); }

    // Writes both lists before running the hook, so an event is on record even when the hook
    // destroys the view.
    void Note(const std::string& what)
    {
        Events.push_back(what);
        if (Log != nullptr)
            Log->push_back(Name + ":" + what);
        if (Hook != nullptr)
            (*Hook)(); // last: the hook may destroy this view
    }
    int CountOf(const std::string& what) const
    {
        return static_cast<int>(std::count(Events.begin(), Events.end(), what));
    }

    std::string Name;
    // Not owned; it must outlive the view. Several views can share one log, and their names then
    // show who was told first.
    std::vector<std::string>* Log;
    std::vector<std::string> Events;
    const std::function<void()>* Hook = nullptr; // owned by the test
    bool Agree = true;
};

// A wave object over a constant pipe of count samples at periodMs.
void Load(TWaveObj& wave, std::int32_t count, double periodMs = 0.125, bool reset = true)
{
    // The local reference ends with this function, yet tests fill the image afterwards, so the
    // wave has to hold the pipe itself.
    TRef<TWavePipe> pipe = New<TWavePipe>(1.0f);
    pipe->SetDescriptor(Describe(count, 32768.0, 0.0, periodMs).Get());
    wave.SetSource(pipe.Get(), 0, reset);
}

// A and B are the window ends and C1 and C2 the cursors as passed to SetView; the last four fields
// are what the object must report afterwards.
struct TViewCase {
    const char* Name;
    std::int32_t Count;
    std::int32_t A, B, C1, C2;
    std::int32_t First, Last, Cursor1, Cursor2;
};

// A window hanging over one end is shifted, not cut: 900..1100 on 1000 samples becomes 799..999,
// with 200 still between its ends. Only a window wider than the wave shrinks to 0..999. Ends given
// in reverse are swapped. Cursor 1 may not sit on the last sample of the window, so 200 in
// 100..200 falls back to 100, and in the extreme row cursor 2 on the first sample goes to the
// last.
const TViewCase kViewCases[] = {
    {"left_overhang", 1000, -10, 50, -10, 50, 0, 60, 0, 60},
    {"right_overhang", 1000, 900, 1100, 950, 1100, 799, 999, 950, 999},
    {"inside", 1000, 100, 200, 150, 160, 100, 200, 150, 160},
    {"cursors_outside", 1000, 100, 200, 50, 300, 100, 200, 100, 200},
    {"cursor1_on_last", 1000, 100, 200, 200, 199, 100, 200, 100, 199},
    {"wider_than_wave", 1000, -10, 2000, 5, 2000, 0, 999, 5, 999},
    {"reversed", 1000, 200, 100, 150, 150, 100, 200, 150, 150},
    {"one_sample", 1, 0, 10, 0, 10, 0, 0, 0, 0},
    {"extreme", 1000, INT32_MIN, INT32_MAX, 0, 0, 0, 999, 0, 999},
};

class SetViewTest : public testing::TestWithParam<TViewCase> {};

TEST_P(SetViewTest, ClampsWindowAndCursors)
{
    const TViewCase& row = GetParam();
    TRef<TWaveObj> wave = New<TWaveObj>();
    // Loaded before the view is added, so the event list below holds nothing from the load.
    Load(*wave, row.Count);
    TRecView view;
    ASSERT_TRUE(wave->AddView(&view, 0));
    wave->SetView(row.A, row.B, row.C1, row.C2);
    EXPECT_EQ(wave->GetViewFirst(), row.First);
    EXPECT_EQ(wave->GetViewLast(), row.Last);
    EXPECT_EQ(wave->GetCursor1(), row.Cursor1);
    EXPECT_EQ(wave->GetCursor2(), row.Cursor2);
    // Window and both cursors change together, yet the view must hear a single "view" and no
    // separate cursor events.
    EXPECT_EQ(view.Events, std::vector<std::string>{"view"});
    wave->RemoveView(&view);
}

// The lambda names each test after its row, so row names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetViewTest, testing::ValuesIn(kViewCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(WaveObj, NewImageWithResetShowsTheWholeWave)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    // An object without a source already reports a length, 1024 samples.
    EXPECT_EQ(wave->GetCount(), 1024);
    Load(*wave, 5000);
    EXPECT_EQ(wave->GetViewLast(), 4999);
    EXPECT_EQ(wave->GetCursor2(), 4999);
    // The scroll position after a reset equals the count, one past the last index 4999.
    EXPECT_EQ(wave->GetScrollPos(), 5000);
    wave->SetView(1000, 2000, 1200, 1800);

    // Same length and rate without reset: the displayed range stays.
    Load(*wave, 5000, 0.125, false);
    EXPECT_EQ(wave->GetViewFirst(), 1000);
    EXPECT_EQ(wave->GetCursor2(), 1800);
    // Another rate: the whole wave again.
    Load(*wave, 5000, 0.25, false);
    // The count is still 5000, so the change of period from 0.125 to 0.25 alone brings the full
    // range back, even though no reset was asked for.
    EXPECT_EQ(wave->GetViewFirst(), 0);
    EXPECT_EQ(wave->GetViewLast(), 4999);
}

TEST(WaveObj, ObserverMayDetachItselfAndAnotherDuringANotification)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    std::vector<std::string> log;
    // These two live on the heap because the hook deletes them in the middle of a notification;
    // the third outlasts it on the stack.
    auto* first = new TRecView("a", &log);
    auto* second = new TRecView("b", &log);
    TRecView third("c", &log);
    wave->AddView(first, 0);
    wave->AddView(second, 0);
    wave->AddView(&third, 0);
    // a leaves and takes b with it; both are destroyed at once. b must not be called.
    const std::function<void()> leave = [&] {
        // Both are taken out of the object before either is deleted, so it holds no pointer to a
        // dead view. The function itself belongs to the test, so it survives the deletion of the
        // view that is running it.
        wave->RemoveView(first);
        wave->RemoveView(second);
        delete second;
        delete first;
    };
    first->Hook = &leave;
    wave->SetCursor1(5);
    // The round has to go on past the two removed entries: c is still called, and exactly once.
    EXPECT_EQ(log, (std::vector<std::string>{"a:cursor1", "c:cursor1"}));
    EXPECT_EQ(wave->ViewCount(), 1);
    wave->RemoveView(&third);
}

TEST(WaveObj, ViewBeyondTheLimitIsRefused)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    // Sized once and never grown, so the addresses handed to the object stay valid.
    std::vector<TRecView> views(kMaxViews + 1);
    for (std::int32_t i = 0; i < kMaxViews; ++i)
        ASSERT_TRUE(wave->AddView(&views[static_cast<std::size_t>(i)], 0));
    EXPECT_FALSE(wave->AddView(&views.back(), 0));
    EXPECT_FALSE(wave->AddView(nullptr, 0));
    wave->SetYTic(1.0f);
    // The refused view must not have been told of anything, neither by the attempts to add it nor
    // by the setter.
    EXPECT_TRUE(views.back().Events.empty());
    // This also removes the last view, which was never accepted; that has to be harmless and leave
    // the count at 0.
    for (TRecView& v : views)
        wave->RemoveView(&v);
    EXPECT_EQ(wave->ViewCount(), 0);
}

TEST(WaveObj, RemovingSpanUsersResetsTheMarks)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    Load(*wave, 3000);
    TRecView twice, once, plain;
    // The same view is registered twice on purpose: the object keeps two entries, each counted as
    // a span user and a scroll user.
    wave->AddView(&twice, kViewSpanUser | kViewScrollUser);
    wave->AddView(&twice, kViewSpanUser | kViewScrollUser);
    wave->AddView(&once, kViewSpanUser);
    wave->AddView(&plain, 0);
    wave->SetSpan(10, 20);
    wave->SetPair(3, 4);
    wave->SetScrollPos(100);
    plain.Events.clear();

    // Both entries of the view go, each taking its count: one span user remains.
    wave->RemoveView(&twice);
    // First 0 with last -1 is the empty span. The marks are reset although another span user is
    // still registered.
    EXPECT_EQ(wave->GetSpanFirst(), 0);
    EXPECT_EQ(wave->GetSpanLast(), -1);
    EXPECT_EQ(wave->GetPairA(), 0);
    EXPECT_EQ(wave->GetPairB(), 0);
    // No "span" event yet, because one span user remains; the removal of the last one below does
    // send it.
    EXPECT_EQ(plain.CountOf("span"), 0);
    EXPECT_EQ(wave->GetScrollPos(), 3000); // the last scroll user went

    // The span is set again so that the next removal has something to reset, and the list is
    // cleared so that only that removal is counted.
    wave->SetSpan(10, 20);
    plain.Events.clear();
    wave->RemoveView(&once);
    EXPECT_EQ(plain.CountOf("span"), 1);
    EXPECT_EQ(wave->GetSpanLast(), -1);
    wave->RemoveView(&plain);
}

// One refusing view is enough to make the whole answer false, and once it is removed the remaining
// view's consent decides.
TEST(WaveObj, CanDiscardStopsAtTheFirstRefusal)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    TRecView yes, no, after;
    no.Agree = false;
    wave->AddView(&yes, 0);
    wave->AddView(&no, 0);
    EXPECT_FALSE(wave->CanDiscard(true));
    wave->RemoveView(&no);
    EXPECT_TRUE(wave->CanDiscard(true));
    wave->RemoveView(&yes);
}

TEST(WaveObj, DestroyingDetachesViewsLastFirst)
{
    std::vector<std::string> log;
    // Declared outside the inner block so that they are still alive when the object detaches them.
    TRecView a("a", &log), b("b", &log);
    TWaveView watcher;
    {
        // This reference must be the only one: registering a view or watching may not keep the
        // object alive, or the end of the block would not destroy it.
        TRef<TWaveObj> wave = New<TWaveObj>();
        wave->AddView(&a, 0);
        wave->AddView(&b, 0);
        ASSERT_TRUE(watcher.Watch(wave.Get()));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"b:detach", "a:detach"}));
    // The watcher was attached too and must have dropped its pointer, since the object is gone.
    EXPECT_EQ(watcher.Watched(), nullptr);
}

TEST(WaveObj, SettersLeaveTheSharedEmptyImageAlone)
{
    // With no source set, the object shows the shared empty image. Changing that image would alter
    // every other object that shows it, so its range stays 20.0 and its units "Volts" while the
    // view is still notified of both calls.
    TRef<TWaveObj> wave = New<TWaveObj>();
    TRecView view;
    wave->AddView(&view, 0);
    wave->SetRange(5.0);
    wave->SetUnits("Pa");
    EXPECT_EQ(TWaveImg::Empty()->GetRange(), 20.0);
    char units[8];
    TWaveImg::Empty()->GetUnits(units, 8);
    EXPECT_STREQ(units, "Volts");
    EXPECT_EQ(view.Events, (std::vector<std::string>{"image", "image"}));

    Load(*wave, 100);
    wave->SetRange(5.0);
    wave->SetFileName("take.wav");
    // Now the object has an image of its own, and the same setter does reach it.
    EXPECT_EQ(wave->GetImage()->GetRange(), 5.0);
    EXPECT_EQ(view.Events.back(), "display");
    wave->SetYExp(2);
    wave->SetYExp(15);
    // 15 is not limited to the nearest accepted value: it ends up as 12, while 14 below is kept as
    // given.
    EXPECT_EQ(wave->GetYExp(), 12);
    wave->SetYExp(14);
    EXPECT_EQ(wave->GetYExp(), 14);
    wave->RemoveView(&view);
}

TEST(WaveObj, TruncateStopsLoadingAndTellsTheViews)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    Load(*wave, 100000);
    // Filled before the view is added, so that 3000 of the 100000 samples are present and the view
    // hears only of the truncation.
    wave->GetImage()->Fill(3000);
    TRecView view;
    wave->AddView(&view, 0);
    wave->Truncate(0);
    // Truncate(0) does not empty the wave; the length becomes the 3000 samples already filled.
    EXPECT_EQ(wave->GetCount(), 3000);
    EXPECT_FALSE(wave->GetImage()->Fill(10));
    EXPECT_EQ(view.Events, std::vector<std::string>{"length"});
    wave->RemoveView(&view);
}

// FollowedMs and OwnMs are the sample periods of the two objects, Index counts in the followed one
// and Own is the expected index in the follower.
struct TLinkCase {
    const char* Name;
    double FollowedMs;
    double OwnMs;
    std::int32_t Index;
    std::int32_t Own;
};

// Ratio followed / own; halves go to the even index.
const TLinkCase kLinkCases[] = {
    {"half_rate_3", 1.0, 2.0, 3, 2},   {"half_rate_5", 1.0, 2.0, 5, 2},   {"half_rate_7", 1.0, 2.0, 7, 4},
    {"double_rate_3", 2.0, 1.0, 3, 6}, {"double_rate_1", 2.0, 1.0, 1, 2}, {"same_rate", 1.0, 1.0, 7, 7},
};

TEST(WaveObj, LinkedChannelsConvertTheTimeBase)
{
    for (const TLinkCase& row : kLinkCases) {
        SCOPED_TRACE(row.Name);
        TRef<TWaveObj> first = New<TWaveObj>();
        TRef<TWaveObj> second = New<TWaveObj>();
        Load(*first, 1000, row.FollowedMs);
        Load(*second, 700, row.OwnMs);
        second->Link(first.Get());
        // The index is scaled by FollowedMs / OwnMs: at half rate 3 gives 1.5 and so 2, 5 gives
        // 2.5 and also 2, and 7 gives 3.5 and so 4.
        EXPECT_EQ(second->ToOwnIndex(row.Index), row.Own);
        second->Link(nullptr);
    }
    TRef<TWaveObj> first = New<TWaveObj>();
    TRef<TWaveObj> second = New<TWaveObj>();
    Load(*first, 1000, 2.0);
    Load(*second, 2000, 1.0);
    second->Link(first.Get());
    // The opposite direction scales by own over followed period, here 1 / 2, with the same
    // rounding: 3 gives 1.5 and 5 gives 2.5, both going to 2.
    EXPECT_EQ(second->FromOwnIndex(3), 2); // 1.5 to even
    EXPECT_EQ(second->FromOwnIndex(5), 2);
}

TEST(WaveObj, LinkedChannelFollowsTheView)
{
    TRef<TWaveObj> first = New<TWaveObj>();
    TRef<TWaveObj> second = New<TWaveObj>();
    Load(*first, 1000);
    // 500 samples at 0.25 ms last as long as 1000 at 0.125 ms, so both objects cover the same time
    // with different counts.
    Load(*second, 500, 0.25);
    first->SetView(100, 300, 150, 250);
    first->SetScrollPos(300);
    second->Link(first.Get());
    EXPECT_TRUE(second->IsLinked());
    // While linked, the count is that of the followed object in its samples, not the follower's
    // own 500.
    EXPECT_EQ(second->GetCount(), 1000);
    EXPECT_EQ(second->GetViewFirst(), 100);
    EXPECT_EQ(second->GetCursor2(), 250);

    // Setters of the follower go to the followed object and come back through the link.
    TRecView view;
    second->AddView(&view, 0);
    second->SetView(400, 600, 450, 550);
    EXPECT_EQ(first->GetViewFirst(), 400);
    EXPECT_EQ(second->GetViewFirst(), 400);
    EXPECT_EQ(second->GetCursor1(), 450);
    second->SetCursor2(590);
    EXPECT_EQ(first->GetCursor2(), 590);
    EXPECT_EQ(second->GetCursor2(), 590);
    // One event for each setter: the change comes back through the link and must not be announced
    // a second time by the follower itself.
    EXPECT_EQ(view.Events, (std::vector<std::string>{"view", "cursor2"}));

    // A new image of the follower keeps the shared view.
    Load(*second, 123, 0.5);
    // Load asks for a reset here, and even so the link keeps the window at 400.
    EXPECT_EQ(second->GetViewFirst(), 400);
    second->Link(second.Get()); // refused: would forward to itself
    // Refusing the new target does not restore the old one: the link to the first object is gone
    // as well.
    EXPECT_FALSE(second->IsLinked());
    second->RemoveView(&view);
}

TEST(WaveObj, ScrollingPastTheWindowMovesItWithTheCursors)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    Load(*wave, 10000);
    wave->SetView(0, 1023, 0, 500);
    wave->SetScrollPos(1500);
    EXPECT_EQ(wave->GetScrollPos(), 1500);
    EXPECT_EQ(wave->GetViewLast() - wave->GetViewFirst(), 1023);
    // The scroll position becomes the last sample of the window, and the width is kept: 1500 -
    // 1023 = 477.
    EXPECT_EQ(wave->GetViewFirst(), 477);
    EXPECT_EQ(wave->GetCursor1(), 477); // sat on the first sample: moves with it
    // Cursor 2 was on neither edge and still lies within 477..1500, so it stays.
    EXPECT_EQ(wave->GetCursor2(), 500);
    wave->SetScrollPos(20000); // beyond the wave: only stored
    EXPECT_EQ(wave->GetViewFirst(), 477);
}

// Passes its input through, counting what it reads.
class TCopyFilter : public IWaveFilterC {
public:
    ~TCopyFilter() { ReleaseSafe(Input); }
    // Like Read, this needs a connected input; AtEnd and SetHold also work without one.
    void GetDescriptor(IWaveDescriptorC** d) override { Input->GetDescriptor(d); }
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override
    {
        Input->Read(buffer, count, got);
        for (std::int32_t i = 0; i < *got; ++i)
            buffer[i] += Add;
    }
    // The member is cleared as its old value is handed over for release, so a second Close or the
    // destructor finds null and does not release twice.
    void Close() override { ReleaseSafe(std::exchange(Input, nullptr)); }
    TBoolC AtEnd() override { return Input == nullptr ? 1 : Input->AtEnd(); }
    void SetHold(TBoolC hold) override
    {
        if (Input != nullptr)
            Input->SetHold(hold);
    }
    void Connect(IWaveSourceC** sources, std::int32_t count) override
    {
        // Gives up the previous input first, or its reference would be lost. A count of 0
        // therefore just disconnects.
        Close();
        if (count > 0)
            Input = sources[0]; // adopts the caller's reference, as every filter does
    }
    void SetParams(const double*, std::int32_t) override {}
    void SetConsole(IConsoleOutC*) override {}
    void SetNumStream(INumStreamC*) override {}

    IWaveSourceC* Input = nullptr;
    // Added to each value read, so filtered samples can be told from unfiltered ones.
    float Add = 1.0f;
};

// Fills in small steps until Fill reports that nothing more will come, then reads back only what
// was filled. The guard ends the loop if Fill never returns false.
std::vector<float> FilledValues(IWaveImg* image, std::int32_t step = 999)
{
    for (int guard = 0; guard < 100000 && image->Fill(step); ++guard) {
    }
    std::vector<float> out(static_cast<std::size_t>(image->GetFilled()));
    image->ReadValues(out.data(), 0, image->GetFilled());
    return out;
}

TEST(WaveObj, RefilteringWhileAnotherSourceReadsTheOldImage)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    TRef<test::TVectorPipe> pipe = New<test::TVectorPipe>(Ramp(5000), Describe(5000, 32768.0).Get());
    wave->SetSource(pipe.Get(), 0, true);
    TRef<IWaveSourceC> other;
    // Opened before any sample has been filled. The vector pipe hands out each value only once, so
    // this reader and the filter can both see the full ramp only through the samples the old image
    // stores.
    wave->GetImage()->CreateSource(other.Out());

    TRef<TCopyFilter> filter = New<TCopyFilter>();
    // The wave is both the input of the filter and the object that receives the result.
    wave->ApplyFilter(filter.Get(), wave.Get(), false);
    std::vector<float> expected = Ramp(5000);
    for (float& v : expected)
        v += 1.0f;
    EXPECT_EQ(FilledValues(wave->GetImage()), expected);
    // The old image is intact for the reader that still holds it.
    EXPECT_EQ(test::ReadAll(other.Get(), 1000), Ramp(5000));
}

TEST(WaveImg, CreateFilteredReadsThroughTheFilter)
{
    TRef<test::TVectorPipe> pipe = New<test::TVectorPipe>(Ramp(9000), Describe(9000, 32768.0).Get());
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    TRef<TCopyFilter> filter = New<TCopyFilter>();
    filter->Add = -2.0f;
    TRef<IWaveImg> filtered;
    image->CreateFiltered(filter.Get(), filtered.Out());
    ASSERT_TRUE(filtered);
    std::vector<float> expected = Ramp(9000);
    for (float& v : expected)
        v -= 2.0f;
    // Steps of 4096 split the 9000 samples unevenly, leaving 808 for the last one.
    EXPECT_EQ(FilledValues(filtered.Get(), 4096), expected);
}

TEST(WaveImg, ReceiveOfItsOwnSamplesOnlyAdvances)
{
    // A filter that worked in place hands back the image's own memory at the fill position.
    TRef<TWavePipe> pipe = New<TWavePipe>(0.0f);
    pipe->SetDescriptor(Describe(10, 32768.0).Get());
    TRef<TWaveImg> image = TWaveImg::Create(pipe.Get(), nullptr, 0);
    const std::int16_t first[2] = {7, 8};
    image->Receive(first, kFormatRaw16, 1, 2);
    // Source and destination are the same address here, so only the fill position moves, from 2 to
    // 5.
    image->Receive(image->RawSamples() + 2, kFormatRaw16, 1, 3);
    EXPECT_EQ(image->GetFilled(), 5);
    EXPECT_EQ(image->GetValue(1), 8.0f);
}

TEST(WaveObj, ReadSliceReplacesAStretch)
{
    TRef<TWaveObj> wave = New<TWaveObj>();
    TRef<test::TVectorPipe> pipe = New<test::TVectorPipe>(Ramp(400, 1.0f), Describe(400, 32768.0).Get());
    wave->SetSource(pipe.Get(), 0, true);
    wave->SetView(10, 300, 20, 200);
    TRef<TWavePipe> constant = New<TWavePipe>(-3.0f);
    // The ends are given in reverse and both belong to the stretch: samples 100 to 250 are
    // replaced, 151 in all.
    wave->ReadSlice(250, 100, constant.Get());
    EXPECT_EQ(wave->GetViewFirst(), 10); // same count and rate: the view stays
    const std::vector<float> got = FilledValues(wave->GetImage(), 37);
    ASSERT_EQ(got.size(), 400u);
    // The ramp starts at 1, so untouched sample i holds i + 1; checking 99, 100, 250 and 251 pins
    // both borders.
    EXPECT_EQ(got[99], 100.0f);
    EXPECT_EQ(got[100], -3.0f);
    EXPECT_EQ(got[250], -3.0f);
    EXPECT_EQ(got[251], 252.0f);
}

TEST(WaveView, WatchMovesBetweenObjects)
{
    TRef<TWaveObj> a = New<TWaveObj>();
    TRef<TWaveObj> b = New<TWaveObj>();
    {
        TWaveView view(kViewSpanUser);
        EXPECT_TRUE(view.Watch(a.Get()));
        EXPECT_EQ(a->ViewCount(), 1);
        // Watching another object must leave the first one without a separate call, as the two
        // counts show.
        EXPECT_TRUE(view.Watch(b.Get()));
        EXPECT_EQ(a->ViewCount(), 0);
        EXPECT_EQ(b->ViewCount(), 1);
    }
    EXPECT_EQ(b->ViewCount(), 0); // a destroyed view has detached
}

} // namespace
} // namespace vk27
