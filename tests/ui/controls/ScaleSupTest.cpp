// The scale panel: the full-scale text at each exponent, the value at a cursor, and the up-down
// that steps the channel's vertical scale.
#include "ui/ScaleSup.h"

#include "ControlsFixture.h"

#include <string>

namespace vk27 {
namespace {

struct TScaleCase {
    const char* Name;
    const char* Channel;
    std::int32_t Delta; // steps of NudgeScale from the exponent 12
    std::int32_t Exponent;
    const char* Text;
};

// Range 20 V at 15 bits: full scale 2^12, +-10 V at the exponent 12.
const TScaleCase kScaleCases[] = {
    {"peak_to_peak", "Mic", 0, 12, "10.000 V PP"},
    {"f0_has_no_pp", "F0", 0, 12, "10.000 V"},
    {"magnified_four_times", "Mic", -2, 10, "2.500 V x4"},
    {"reduced_four_times", "Mic", 2, 14, "40.000 V /4"},
    {"limited_to_the_top", "Mic", -20, 3, "0.020 V x512"},
    {"limited_to_the_bottom", "Mic", 5, 14, "40.000 V /4"},
};

class ScaleTexts : public ControlsTest, public testing::WithParamInterface<TScaleCase> {};

TEST_P(ScaleTexts, GiveTheFullScaleAndItsRatio)
{
    const TScaleCase& row = GetParam();
    TRef<TWaveObj> wave = MakeWave(std::vector<float>(1000, 0.0f), row.Channel);
    TRef<TScaleSup> scale = Place(New<TScaleSup>(), 130);
    scale->Attach(wave.Get());
    scale->NudgeScale(row.Delta);
    EXPECT_EQ(wave->GetYExp(), row.Exponent);
    EXPECT_EQ(UpDown(scale->GetSpin()).GetPos(), row.Exponent);
    EXPECT_EQ(scale->GetText(), row.Text);
    EXPECT_EQ(TextOf(scale->GetLabel()), row.Text);
}

INSTANTIATE_TEST_SUITE_P(Scale, ScaleTexts, testing::ValuesIn(kScaleCases),
                         [](const auto& row) { return std::string(row.param.Name); });

class ScaleTest : public ControlsTest {
protected:
    /// Sample i holds (i mod 8) x 1.25 V, exact at 15 bits.
    static std::vector<float> Steps()
    {
        std::vector<float> v(1000);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<float>(i % 8) * 1.25f;
        return v;
    }
    TRef<TWaveObj> Wave = MakeWave(Steps());
};

TEST_F(ScaleTest, TheUpArrowMagnifiesAndAScaleSetElsewhereIsFollowed)
{
    TRef<TScaleSup> scale = Place(New<TScaleSup>(), 130);
    scale->Attach(Wave.Get());
    // The top of the range is the smallest exponent.
    UpDown(scale->GetSpin()).StepBy(true);
    EXPECT_EQ(Wave->GetYExp(), 11);
    EXPECT_EQ(scale->GetText(), "5.000 V x2");
    Wave->SetYExp(13);
    EXPECT_EQ(UpDown(scale->GetSpin()).GetPos(), 13);
    EXPECT_EQ(scale->GetText(), "20.000 V /2");
}

TEST_F(ScaleTest, ACursorMoveShowsTheValueThereAndAViewChangeTheFullScale)
{
    Wave->GetImage()->Fill(1000);
    ASSERT_EQ(Wave->GetImage()->GetFilled(), 1000);
    TRef<TScaleSup> scale = Place(New<TScaleSup>(), 130);
    scale->Attach(Wave.Get());
    Wave->SetCursor1(3);
    EXPECT_EQ(scale->GetMode(), 1);
    EXPECT_EQ(scale->GetText(), "3.750 V");
    // Further moves of the same cursor are formatted after the delay.
    Wave->SetCursor1(5);
    EXPECT_EQ(scale->GetText(), "3.750 V");
    Fake.FireTimers();
    EXPECT_EQ(scale->GetText(), "6.250 V");
    Wave->SetCursor2(998);
    EXPECT_EQ(scale->GetMode(), 2);
    EXPECT_EQ(scale->GetText(), "7.500 V");
    Wave->SetView(0, 499, 5, 400);
    EXPECT_EQ(scale->GetMode(), 0);
    EXPECT_EQ(scale->GetText(), "10.000 V PP");
}

TEST_F(ScaleTest, ACursorBeyondTheDataOrAScaleOnlyPanelShowsTheFullScale)
{
    TRef<TScaleSup> scale = Place(New<TScaleSup>(), 130);
    scale->Attach(Wave.Get());
    // Nothing has been read yet.
    Wave->SetCursor1(3);
    EXPECT_EQ(scale->GetText(), "10.000 V PP");
    Wave->GetImage()->Fill(1000);
    ASSERT_EQ(Wave->GetImage()->GetFilled(), 1000);
    TRef<TScaleSup> scaleOnly = Place(New<TScaleSup>(true), 130);
    scaleOnly->Attach(Wave.Get());
    Wave->SetCursor1(4);
    Fake.FireTimers();
    EXPECT_EQ(scale->GetText(), "5.000 V");
    EXPECT_EQ(scaleOnly->GetText(), "10.000 V PP");
}

} // namespace
} // namespace vk27
