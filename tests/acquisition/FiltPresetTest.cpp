/*
 * Gives filter sections as text to a TFiltPreset and checks which channels of a three-channel set
 * get a filter. The preset works through the set's reader, and a recording IFiltPlot stands at the
 * far end, so the tests see the channel and the window length of each filter. A section is set
 * first, then CanApplyFilters is asked, then ApplyFilters runs. The first test takes its sections
 * from a table; the others cover several sections in a row and a preset without a target.
 */
#include "acquisition/FiltPreset.h"

#include "filters/HPF.h"
#include "tests/acquisition/PresetTestKit.h"

#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

/// Records what the set is asked to apply.
class TFakeFiltPlot : public IFiltPlot {
public:
    // The values are copied out during Apply, so the record does not depend on how long the filter
    // lives.
    struct TApplied {
        std::int32_t Channel;
        double WindowMs;
        bool NewChannel;
    };

    bool Apply(IMultiWaveObj* channels, IWaveFilterC* filter, bool newChannel, IWaveObj* wave) override
    {
        // Only the preset applies filters here, and it applies high-pass filters only.
        Applied.push_back({channels->IndexOf(wave), static_cast<THPF*>(filter)->GetWindowMs(), newChannel});
        return true;
    }
    void Remap(IMultiCh*, const char*, const char*) override {}
    void RecordAdded(const char*, const char*, bool) override {}
    void ClearFilters() override {}
    void ClearAdded() override {}
    std::int32_t FilterCount() override { return static_cast<std::int32_t>(Applied.size()); }

    std::vector<TApplied> Applied;
};

// Each channel has both a number and a name, so a section can pick it either way: egg is 2, flow
// is 3. Numbers 4 and 9 in the tests lie past the set.
const char* kLayout = "NCHAN=3\nCH=1\nCHname=mic\nCH=2\nCHname=egg\nCH=3\nCHname=flow\n";

// In these rows the window in ms is 2000 / bw: 100 gives 20, 25 gives 80, and the default of 50
// gives 40.
struct TCase {
    const char* Name;
    const char* Section;
    bool CanApply;
    std::int32_t Channel; // of the one filter applied, 0 for none
    double WindowMs;
};

// In missing_name CH=1 would be usable, but a name that is not found rules the section out. A bw
// of 0 makes the section unusable, while nan is ignored and leaves the default.
const TCase kCases[] = {
    {"by_name", "other\nfilter=HPF\nCHname=egg\nbw=100\nend_filter\n", true, 2, 20.0},
    {"by_number_default_bw", "filter=HPF\nCH=3\nend_filter\n", true, 3, 40.0},
    {"missing_name", "filter=HPF\nCH=1\nCHname=ribbon\nend_filter\n", false, 0, 0.0},
    {"channel_past_the_set", "filter=HPF\nCH=4\nend_filter\n", false, 0, 0.0},
    {"bw_zero", "filter=HPF\nCH=1\nbw=0\nend_filter\n", false, 0, 0.0},
    {"bw_nan_keeps_50", "filter=HPF\nCH=1\nbw=nan\nend_filter\n", true, 1, 40.0},
    // An unknown kind is skipped whole: its CH= line does not reach the next section.
    {"unknown_kind", "filter=LPF\nCH=2\nfilter=HPF\nend_filter\nfilter=HPF\nCH=1\nbw=25\nend_filter\n", true,
     1, 80.0},
    {"none", "nothing here\n", false, 0, 0.0},
};

class FiltPresetTest : public testing::TestWithParam<TCase> {};

TEST_P(FiltPresetTest, AppliesUsableSections)
{
    TRef<TFakeFiltPlot> record = New<TFakeFiltPlot>();
    TPresetPlot plot(kLayout, "p", record.Get());
    ASSERT_EQ(plot.Set->GetChannelCount(), 3);
    TFiltPreset preset(plot.Set->GetReader());
    EXPECT_FALSE(preset.CanApplyFilters()); // no section yet
    preset.SetFilterSection(SectionOf(GetParam().Section).Get());
    EXPECT_EQ(preset.CanApplyFilters(), GetParam().CanApply);
    EXPECT_EQ(preset.CanApplyFilters(), GetParam().CanApply); // rewinds
    // Runs after two checks have read the section, so it also shows that applying starts again
    // from the top.
    preset.ApplyFilters();
    // Rows without a target end here, before Applied[0] is touched.
    if (GetParam().Channel == 0) {
        EXPECT_TRUE(record->Applied.empty());
        return;
    }
    ASSERT_EQ(record->Applied.size(), 1u);
    EXPECT_EQ(record->Applied[0].Channel, GetParam().Channel);
    EXPECT_DOUBLE_EQ(record->Applied[0].WindowMs, GetParam().WindowMs);
    EXPECT_FALSE(record->Applied[0].NewChannel);
}

INSTANTIATE_TEST_SUITE_P(Sections, FiltPresetTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// The middle section names channel 9 of three. It is skipped and the one after it is still
// applied, so two records remain.
TEST(FiltPreset, AppliesEverySectionInOrder)
{
    TRef<TFakeFiltPlot> record = New<TFakeFiltPlot>();
    TPresetPlot plot(kLayout, "p", record.Get());
    TFiltPreset preset(plot.Set->GetReader());
    preset.SetFilterSection(SectionOf("filter=HPF\nCH=3\nend_filter\nfilter=HPF\nCH=9\nend_filter\nfilter="
                                      "HPF\nCHname=mic\nend_filter\n")
                                .Get());
    preset.ApplyFilters();
    ASSERT_EQ(record->Applied.size(), 2u);
    EXPECT_EQ(record->Applied[0].Channel, 3);
    EXPECT_EQ(record->Applied[1].Channel, 1);
    // A null section takes the preset back to having nothing to apply.
    preset.SetFilterSection(nullptr);
    EXPECT_EQ(preset.FilterSection(), nullptr);
    EXPECT_FALSE(preset.CanApplyFilters());
}

// Without a set even a usable section cannot be applied, and ApplyFilters must simply return.
TEST(FiltPreset, NoTargetAppliesNothing)
{
    TFiltPreset preset(nullptr);
    preset.SetFilterSection(SectionOf("filter=HPF\nCH=1\nend_filter\n").Get());
    EXPECT_FALSE(preset.CanApplyFilters());
    preset.ApplyFilters();
}

} // namespace
} // namespace vk27
