// Wave plots on the fake adapter (no toolkit): the strips and time axis drawn for copying and
// printing, and the bounded steps of the column computation run from the update list.
#include "platform/FakeWindowAdapter.h"
#include "platform/ScriptedPrompter.h"
#include "ui/VK27Link.h"
#include "ui/WaveSup.h"
#include "ui/framework/GenDef.h"
#include "wave/WaveDescriptor.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// Delivers a list of calibrated values, at most Chunk per request when Chunk > 0, and counts
/// what was asked for.
class TValuePipe : public TWavePipe {
public:
    TValuePipe(std::vector<float> values, IWaveDescriptorC* descriptor) : Values(std::move(values))
    {
        SetDescriptor(descriptor);
    }
    bool Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count) override
    {
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), Values.size() - Next);
        receiver->Receive(Values.data() + Next, kFormatFloat32, 1, static_cast<std::int32_t>(n));
        Next += n;
        return Next < Values.size();
    }

    std::vector<float> Values;
    std::size_t Next = 0;
};

/// A channel of range 20 at 15 bits: a value of 10 is 16384 counts.
TRef<TWaveObjSup> MakeChannel(const std::vector<float>& values, double periodMs, const char* name = "Mic")
{
    TRef<TWaveDescriptorC> d(New<TWaveDescriptorC>());
    d->SetCount(static_cast<std::int32_t>(values.size()));
    d->SetRange(20.0);
    d->SetSamplePeriod(periodMs);
    d->SetChannelName(name);
    TRef<TValuePipe> pipe(New<TValuePipe>(values, d.Get()));
    TRef<TWaveObjSup> wave(New<TWaveObjSup>());
    wave->SetSource(pipe.Get(), 0, true);
    wave->SetYExp(13);
    return wave;
}

class TParentWnd : public TGenWnd {
protected:
    ~TParentWnd() = default;
};

class PlotPrint : public testing::Test {
protected:
    PlotPrint()
    {
        InstallPlatform(&Fake, &Prompter, nullptr);
        Parent = New<TParentWnd>();
        Parent->Create("plots", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, {});
    }
    ~PlotPrint() override
    {
        if (Plots)
            Plots->Close();
        for (TRef<TWaveSup>& plot : Owned)
            plot->DestroyPlatformWindow();
        Owned.clear();
        Parent->DestroyPlatformWindow();
        Parent = TRef<TParentWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    /// A plot of w x h over channel, computed to the end.
    TWaveSup& MakePlot(TWaveObjSup* channel, std::int32_t w, std::int32_t h)
    {
        TRef<TWaveSup> plot(New<TWaveSup>());
        EXPECT_TRUE(plot->CreateOwnDCChild(0, 0, w, h, Parent->GetHandle()));
        plot->AttachChannel(channel);
        plot->GetUpdList().FinishUpdates();
        Owned.push_back(plot);
        return *plot;
    }

    /// The drawing calls of one kind made on surface since the last Clear.
    std::vector<TFakeWindowAdapter::TDrawCall> Calls(const std::string& what, TWndHandle surface) const
    {
        std::vector<TFakeWindowAdapter::TDrawCall> out;
        for (const auto& call : Fake.DrawCalls) {
            if (call.What == what && call.Surface == surface)
                out.push_back(call);
        }
        return out;
    }

    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TParentWnd> Parent;
    TRef<TMultiChLink> Plots;
    std::vector<TRef<TWaveSup>> Owned;
};

/// 4 columns of 100 samples over the view 0..400: zeros, +-5, +10, -10.
std::vector<float> FourColumns()
{
    std::vector<float> v(401, -10.0f);
    for (std::size_t i = 0; i < 100; ++i) {
        v[i] = 0.0f;
        v[100 + i] = i % 2 == 0 ? 5.0f : -5.0f;
        v[200 + i] = 10.0f;
        v[300 + i] = -10.0f;
    }
    return v;
}

TEST_F(PlotPrint, StripColumnsAreOneShapeWithScaledTopsAndBottoms)
{
    TRef<TWaveObjSup> wave = MakeChannel(FourColumns(), 1.0);
    wave->SetView(0, 400, 0, 400);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    ASSERT_EQ(plot.GetComputedColumns(), 4);
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    // Scale 2, strip at row 10: H1 = 100, S = 2^15, zero on row 50; a count c reaches row
    // 2 (50 S - 100 c) / S, the bottom one row further and at least 2 rows below the top.
    EXPECT_EQ(plot.DrawStrip(draw, 10, 2), 10 + 2 * 101);
    const auto columns = Calls("columns", page);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].A, 0); // x
    EXPECT_EQ(columns[0].B, 2); // column width
    EXPECT_EQ(columns[0].C, 4); // columns
    EXPECT_EQ(columns[0].Colour, RGB(64, 64, 64));
    EXPECT_EQ(columns[0].Text, "110:112 60:161 10:12 210:212 ");
    // Scale 0 counts as 1.
    EXPECT_EQ(plot.DrawStrip(draw, 0, 0), 101);
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, StripLeavesMixedAndOutsideColumnsEmpty)
{
    // An F0 channel (-32768 is a missing value): the second column mixes values with missing
    // ones, the third is all missing, below the strip.
    std::vector<float> values(401, 2.0f);
    for (std::size_t i = 150; i < 160; ++i)
        values[i] = -20.0f;
    for (std::size_t i = 200; i < 300; ++i)
        values[i] = -20.0f;
    TRef<TWaveObjSup> wave = MakeChannel(values, 1.0, "F0");
    wave->SetView(0, 400, 0, 400);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    plot.DrawStrip(draw, 0, 1);
    const auto columns = Calls("columns", page);
    ASSERT_EQ(columns.size(), 1u);
    // 2.0 is 3277 counts: row (50 S - 100 x 3277) / S = 39.
    EXPECT_EQ(columns[0].Text, "39:40 0:0 0:0 39:40 ");
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, TimeAxisTicksEveryHundredMilliseconds)
{
    TRef<TWaveObjSup> wave = MakeChannel(FourColumns(), 1.0);
    wave->SetView(0, 400, 0, 400);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    ASSERT_EQ(plot.GetDurationMs(), 400);
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    EXPECT_EQ(plot.DrawTimeAxis(draw, 20, 2), 20 + 30);
    const auto lines = Calls("line", page);
    ASSERT_EQ(lines.size(), 6u);
    // The axis across 2 x 4 columns, then ticks at round(t x 8 / 400) + 1, the first long.
    EXPECT_EQ(lines[0].A, 0);
    EXPECT_EQ(lines[0].C, 8);
    const std::int32_t x[] = {1, 3, 5, 7, 9};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i + 1].A, x[i]);
        EXPECT_EQ(lines[i + 1].D - lines[i + 1].B, i == 0 ? 24 : 12);
    }
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, PanesStackTheirStripsAndPaneOneGivesTheAxis)
{
    Plots = New<TMultiChLink>();
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    // No pane: the axis leaves the top where it was.
    EXPECT_EQ(Plots->DrawTimeAxis(draw, 7, 1), 7);
    EXPECT_EQ(Plots->DrawStrips(draw, 7, 1), 7);
    ASSERT_TRUE(Plots->Create(0, 0, 40, 101, Parent->GetHandle()));
    Plots->SetChannelCount(2);
    Plots->Move(0, 0, 40, 101);
    TRef<TWaveObjSup> a = MakeChannel(FourColumns(), 1.0);
    TRef<TWaveObjSup> b = MakeChannel(FourColumns(), 1.0);
    Plots->GetPane(1)->AttachChannel(a.Get());
    Plots->GetPane(2)->AttachChannel(b.Get());
    Plots->GetUpdList().FinishUpdates();
    Fake.DrawCalls.clear();
    // Pane heights 50 and 51, at scale 3.
    EXPECT_EQ(Plots->DrawStrips(draw, 5, 3), 5 + 3 * 101);
    EXPECT_EQ(Calls("columns", page).size(), 2u);
    EXPECT_EQ(Plots->DrawTimeAxis(draw, 0, 3), 45);
    draw.Detach();
    Fake.DestroyRecording(page);
}

} // namespace
} // namespace vk27
