/*
 * Reads recording presets from section text held in memory, then checks the layout they give, the
 * calibration they borrow by channel name, the wave descriptors made from them and the search for
 * a preset that fits shown waves. Two constant tables drive the reading and the refusal tests: a
 * row pairs section lines with what must come out, and a TEST_P body runs once per row. The
 * fixtures build their presets anew for each test, so a change made through a preset or its clone
 * does not reach the next test. Order matters inside a test, since a read replaces the layout,
 * while settings such as the save format and the calibration link outlive it.
 */
#include "acquisition/Presets.h"
#include "tests/acquisition/PresetTestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace vk27 {
namespace {

// Check receives the preset after RecPresetRead has read Section over an older layout, so a row
// must expect the save format and default prompt set there as well as what its own lines say.
struct TReadCase {
    const char* Name;
    const char* Section;
    std::function<void(IRecPreset&)> Check;
};

// Keys are applied in the order of the lines, which is why several rows hold the same keys in a
// different order. Name becomes part of the test's name and has to be unique in the table.
const TReadCase kReadCases[] = {
    {"defaults", "",
     [](IRecPreset& p) {
         EXPECT_EQ(p.NChan(), 1);
         EXPECT_EQ(p.NScan(), 1);
         EXPECT_EQ(p.OChan(1), 1);
         EXPECT_EQ(p.DChan(1), 1);
         EXPECT_EQ(p.SampleMs(), kPresetSampleMs);
         EXPECT_EQ(Text(&IRecPreset::ADName, p), ""); // no device: recording selects none
         // The section names no prompt, so the default prompt set before the read shows through.
         EXPECT_EQ(Text(&IRecPreset::PromptFile, p), "default.wav");
     }},
    {"layout", "NCHAN=2\nNSCAN=4\nCH=2\nOCHAN=3\n",
     [](IRecPreset& p) {
         EXPECT_EQ(p.OChan(1), 1);
         EXPECT_EQ(p.OChan(2), 3);
         // Without DCHAN= a channel steps by the scan length, here NSCAN=4. Without OCHAN= its
         // offset is its own number, as channel 1 shows.
         EXPECT_EQ(p.DChan(1), 4);
         EXPECT_EQ(p.DChan(2), 4);
     }},
    {"resolution_before_and_after_ch", "NCHAN=3\nRES=12\nCH=2\nRES=14\nCH=3\nDCHAN=6\n",
     [](IRecPreset& p) {
         EXPECT_EQ(p.OwnResolution(1), 12);
         EXPECT_EQ(p.OwnResolution(2), 14);
         EXPECT_EQ(p.OwnResolution(3), 12); // the table took the preset-wide value at the first CH=
         EXPECT_EQ(p.DChan(3), 6);
         // With NSCAN= absent too, the step comes from NCHAN=3.
         EXPECT_EQ(p.DChan(2), 3);
     }},
    {"resolution_only_after_ch", "NCHAN=2\nCH=2\nRES=10\n",
     [](IRecPreset& p) {
         // RES=10 comes after CH=2 and so belongs to channel 2 alone; channel 1 has no value of
         // its own, which reads as 0.
         EXPECT_EQ(p.OwnResolution(1), 0);
         EXPECT_EQ(p.OwnResolution(2), 10);
     }},
    {"ch_before_nchan", "CH=1\nCHname=a\nNCHAN=3\nCH=3\nCHname=c\n",
     [](IRecPreset& p) {
         // At CH=1 the count is still the default 1, so only channel 1 is laid out. NCHAN=3 raises
         // the count later and CH=3 fills channel 3, which leaves channel 2 as a gap.
         EXPECT_EQ(p.NChan(), 3);
         EXPECT_EQ(ChannelText(&IRecPreset::ChannelName, p, 1), "a");
         EXPECT_EQ(ChannelText(&IRecPreset::ChannelName, p, 3), "c");
         // Never reached by the table: zero, whatever an earlier preset left.
         EXPECT_EQ(p.OChan(2), 0);
         // The earlier read gave channel 2 an offset of 4 and, through RES=9, a resolution; a
         // leftover of either would show here as a nonzero value.
         EXPECT_EQ(p.OwnResolution(2), 0);
         // The step still falls back to the scan length of 3, so the check below trips over the
         // zero offset of channel 2 and not over its step.
         EXPECT_EQ(p.DChan(2), 3);
         EXPECT_EQ(CheckRecPreset(&p).Fault, TPresetFault::ChannelOffset);
         EXPECT_EQ(CheckRecPreset(&p).Channel, 2);
     }},
    {"channel_lines_outside_the_table", "NCHAN=2\nCHname=none\nCH=5\nCHname=five\nCH=0\nOCHAN=9\n",
     [](IRecPreset& p) {
         // A channel line counts only after a CH= within 1..NCHAN. The name before any CH=, the
         // name under CH=5 and the offset under CH=0 are all dropped, and none of them lands on
         // channel 1.
         EXPECT_EQ(ChannelText(&IRecPreset::ChannelName, p, 1), "");
         EXPECT_EQ(p.OChan(1), 1);
         EXPECT_EQ(ChannelText(&IRecPreset::ChannelName, p, 5), "");
     }},
    {"nchan_40_is_32", "NCHAN=40\n", [](IRecPreset& p) { EXPECT_EQ(p.NChan(), 32); }},
    {"nchan_negative_kept", "NCHAN=-3\n",
     [](IRecPreset& p) {
         // Only the upper end is capped, at 32. A negative count is kept as read, so that
         // CheckRecPreset can refuse it.
         EXPECT_EQ(p.NChan(), -3);
         EXPECT_EQ(CheckRecPreset(&p).Fault, TPresetFault::ChannelCount);
     }},
    {"hz_after_ms_wins", "sample_ms=0.5\nsample_Hz=10000\n",
     [](IRecPreset& p) { EXPECT_EQ(p.SampleMs(), 0.1); }},
    {"ms_after_hz_wins", "sample_Hz=10000\nsample_ms=0.5\n",
     [](IRecPreset& p) { EXPECT_EQ(p.SampleMs(), 0.5); }},
    {"hz_zero_ignored", "sample_ms=0.5\nsample_Hz=0\n", [](IRecPreset& p) { EXPECT_EQ(p.SampleMs(), 0.5); }},
    {"non_finite_refused", "sample_ms=nan\nsample_Hz=inf\nbufsec=inf\ndspsec=-nan\nsample_Hz=1e-307\n",
     [](IRecPreset& p) {
         // The last line, sample_Hz=1e-307, is itself finite, but 1000 / 1e-307 is about 1e310,
         // beyond the largest double. The resulting period has to be tested too, not just the
         // number that was read.
         EXPECT_EQ(p.SampleMs(), kPresetSampleMs);
         EXPECT_EQ(p.BufSec(), 1.0);
         EXPECT_EQ(p.DspSec(), 1.0);
     }},
    {"fields",
     "ADname=DT2821dif\nPP_mask=16\ndefault_view=3\nprompt=beep.wav\nbufsec=4.5\ndspsec=2\n"
     "save_format=SPHERE\n",
     [](IRecPreset& p) {
         EXPECT_EQ(Text(&IRecPreset::ADName, p), "DT2821dif");
         EXPECT_EQ(p.PPMask(), 16);
         EXPECT_EQ(p.DefaultView(), 3);
         EXPECT_EQ(Text(&IRecPreset::PromptFile, p), "beep.wav");
         EXPECT_EQ(p.BufSec(), 4.5);
         EXPECT_EQ(p.DspSec(), 2.0);
         EXPECT_EQ(p.SaveFormat(), kSaveSphere);
     }},
    {"unknown_save_word_kept", "save_format=riff\n",
     [](IRecPreset& p) { EXPECT_EQ(p.SaveFormat(), kSaveCmprs); }},
};

class RecPresetRead : public testing::TestWithParam<TReadCase> {};

TEST_P(RecPresetRead, GivesTheLayout)
{
    // The first read fills fields that the second must clear. The save format and the default
    // prompt are set between the two, because the rows expect them to survive the second read:
    // "riff" does not match the word "RIFF" and leaves kSaveCmprs standing.
    TRef<TRecPreset> preset = New<TRecPreset>();
    // What an earlier read leaves must not show through.
    preset->ReadPreset(SectionOf("NCHAN=4\nCH=2\nOCHAN=4\nCHname=old\nRES=9\n").Get(), "old");
    preset->SetSaveFormat(kSaveCmprs);
    preset->SetDefaultPrompt("default.wav");
    preset->ReadPreset(SectionOf(GetParam().Section).Get(), "name");
    EXPECT_EQ(Text(&IRecPreset::PresetName, *preset), "name");
    GetParam().Check(*preset);
}

// The row's name replaces the index in the test name. GoogleTest accepts only letters, digits and
// underscores there, so keep new names to those.
INSTANTIATE_TEST_SUITE_P(Sections, RecPresetRead, testing::ValuesIn(kReadCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// Three channels cover three situations: "mic" has a full calibration entry, "flow" has none, and
// "bare" has an entry with nothing but its name.
class RecPresetCal : public testing::Test {
protected:
    void SetUp() override
    {
        // A CHname= line opens the next entry, so the lines between the two names belong to "mic"
        // and do not carry over to "bare".
        Cal->ReadPreset(SectionOf("CHname=mic\nA/D_CHAN=5\nGAIN=2\nRES=12\nrange=2\noffset=0.5\n"
                                  "log2_range=4\nunits_name=Pa\nCHname=bare\n")
                            .Get());
        Preset->ReadPreset(
            SectionOf("NCHAN=3\nCH=1\nCHname=mic\nCH=2\nCHname=flow\nCH=3\nCHname=bare\n").Get(), "p");
        Preset->SetCalPreset(Cal.Get());
    }

    TRef<TCalPreset> Cal = New<TCalPreset>();
    TRef<TRecPreset> Preset = New<TRecPreset>();
};

TEST_F(RecPresetCal, LooksChannelsUpByName)
{
    IRecPreset& p = *Preset;
    EXPECT_TRUE(p.IsCalibrated(1));
    EXPECT_FALSE(p.IsCalibrated(2));
    // One calibrated channel is enough, even though channel 2 has no entry.
    EXPECT_TRUE(p.AnyCalibrated());
    EXPECT_EQ(p.ADChannel(1), 5);
    EXPECT_EQ(p.ChannelGain(1), 2);
    EXPECT_EQ(p.ChannelResolution(1), 12);
    EXPECT_EQ(p.ChannelRange(1), 2.0);
    EXPECT_EQ(p.ChannelOffset(1), 0.5);
    EXPECT_EQ(p.ChannelLog2Range(1), 4.0);
    EXPECT_EQ(ChannelText(&IRecPreset::ChannelUnits, p, 1), "Pa");
    // No entry: uncalibrated defaults.
    EXPECT_EQ(p.ADChannel(2), 1);
    EXPECT_EQ(p.ChannelGain(2), 1);
    EXPECT_EQ(p.ChannelResolution(2), 15);
    EXPECT_EQ(p.ChannelRange(2), 20.0);
    EXPECT_EQ(p.ChannelOffset(2), 0.0);
    EXPECT_EQ(ChannelText(&IRecPreset::ChannelUnits, p, 2), "Volts");
    // An entry without RES=: its 0, not 15.
    EXPECT_EQ(p.ChannelResolution(3), 0);
    // Outside 1..NChan.
    for (const std::int32_t c : {0, 4, 33}) {
        SCOPED_TRACE(c);
        // 4 is the first number past NCHAN=3, and 33 is past the cap of 32 as well. Such channels
        // give zeros and empty text, unlike channel 2, which exists and gets the uncalibrated
        // defaults such as gain 1.
        EXPECT_EQ(p.ADChannel(c), 0);
        EXPECT_EQ(p.ChannelGain(c), 0);
        EXPECT_EQ(p.ChannelResolution(c), 0);
        EXPECT_EQ(p.ChannelRange(c), 0.0);
        EXPECT_EQ(ChannelText(&IRecPreset::ChannelUnits, p, c), "");
        EXPECT_FALSE(p.IsCalibrated(c));
    }
}

// A clone copies the preset's own fields but points at the same calibration. The first part
// compares the copies; the later part writes through the clone and reads the change back from the
// original.
TEST_F(RecPresetCal, ShareCalibrationWithClones)
{
    // This read replaces the layout from SetUp but keeps the link to Cal, which the clone is later
    // seen to hold.
    Preset->ReadPreset(
        SectionOf("NCHAN=3\nNSCAN=5\nADname=PMD\nPP_mask=3\ndefault_view=2\nprompt=go.wav\n"
                  "CH=1\nCHname=mic\nRES=11\nCH=2\nCHname=flow\nOCHAN=4\nDCHAN=10\nCH=3\nCHname=bare\n")
            .Get(),
        "p");
    Preset->SetRecordingName("take1");
    Preset->SetSaveFormat(kSaveNoHdr);
    Preset->SetRecorded(true);
    Preset->SetDefaultPrompt("d.wav");
    // Buffer and display lengths differ from the 1.0 that a section without these keys gives, so a
    // clone that missed them would be noticed.
    Preset->SetBufSec(3.0);
    Preset->SetDspSec(0.5);
    Preset->SetSampleMs(0.125);
    // Adopt takes over the reference that ClonePreset hands out without adding another; the count
    // at the end of the test depends on this.
    TRef<IRecPreset> clone = TRef<IRecPreset>::Adopt(Preset->ClonePreset());
    for (auto get : {&IRecPreset::PresetName, &IRecPreset::ADName, &IRecPreset::PromptFile,
                     &IRecPreset::RecordingName, &IRecPreset::DefaultPrompt})
        EXPECT_EQ(Text(get, *clone), Text(get, *Preset));
    // The loop above would also pass if both names were empty, so one is compared with its literal
    // value.
    EXPECT_EQ(Text(&IRecPreset::RecordingName, *clone), "take1");
    for (auto get : {&IRecPreset::NChan, &IRecPreset::NScan, &IRecPreset::PPMask, &IRecPreset::DefaultView,
                     &IRecPreset::SaveFormat})
        EXPECT_EQ((clone.Get()->*get)(), (Preset.Get()->*get)());
    EXPECT_TRUE(clone->Recorded());
    EXPECT_EQ(clone->BufSec(), 3.0);
    EXPECT_EQ(clone->DspSec(), 0.5);
    EXPECT_EQ(clone->SampleMs(), 0.125);
    for (std::int32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(clone->OChan(c), Preset->OChan(c));
        EXPECT_EQ(clone->DChan(c), Preset->DChan(c));
        EXPECT_EQ(clone->OwnResolution(c), Preset->OwnResolution(c));
    }
    EXPECT_EQ(clone->OChan(2), 4);
    EXPECT_EQ(clone->OwnResolution(1), 11);
    // Set only after cloning, so the clone must still have an empty session name.
    Preset->SetSessionName("s1");
    EXPECT_EQ(clone->GetCalPreset(), Cal.Get());
    EXPECT_EQ(clone->NChan(), 3);
    EXPECT_EQ(ChannelText(&IRecPreset::ChannelName, *clone, 2), "flow");
    EXPECT_EQ(Text(&IRecPreset::PresetName, *clone), "p");
    EXPECT_EQ(Text(&IRecPreset::SessionName, *clone), ""); // copied before, not linked
    clone->SetChannelRange(8.0, 1);
    clone->SetChannelUnits("kPa", 1);
    clone->SetChannelRange(9.0, 2); // uncalibrated: nothing to set
    // A value that is not finite is refused, and the shared entry keeps its offset of 0.5.
    clone->SetChannelOffset(std::numeric_limits<double>::infinity(), 1);
    EXPECT_EQ(Preset->ChannelRange(1), 8.0);
    EXPECT_EQ(Preset->ChannelOffset(1), 0.5);
    EXPECT_EQ(ChannelText(&IRecPreset::ChannelUnits, *Preset, 1), "kPa");
    EXPECT_EQ(Preset->ChannelRange(2), 20.0);
    // The caller's reference is the only one.
    EXPECT_EQ(clone->AddRef(), 2);
    // Gives back the reference just taken, so the one held by the TRef is again the last.
    EXPECT_EQ(clone->Release(), 1);
}

// SetDefaultLayout drops what came from the section, such as names, resolution and device, but
// keeps the sample period and the default prompt.
TEST(RecPreset, DefaultLayout)
{
    TRef<TRecPreset> preset = New<TRecPreset>();
    preset->SetSampleMs(0.1);
    preset->SetDefaultPrompt("p.wav");
    preset->ReadPreset(SectionOf("NCHAN=3\nCH=1\nRES=9\nCHname=x\nADname=DT\n").Get(), "name");
    // Set after the read, so that 0.2 can only come from here when it is checked below.
    preset->SetSampleMs(0.2);
    preset->SetDefaultLayout(40);
    // 40 is capped to 32, and the scan length and step follow the capped count. Otherwise offset
    // 32 and step 32 would not make a layout that passes CheckRecPreset.
    EXPECT_EQ(preset->NChan(), 32);
    EXPECT_EQ(preset->NScan(), 32);
    EXPECT_EQ(preset->OChan(32), 32);
    EXPECT_EQ(preset->DChan(1), 32);
    EXPECT_EQ(preset->OwnResolution(1), 0);
    EXPECT_EQ(ChannelText(&IRecPreset::ChannelName, *preset, 1), "");
    EXPECT_EQ(Text(&IRecPreset::ADName, *preset), "mmAudio");
    EXPECT_EQ(Text(&IRecPreset::PresetName, *preset), "");
    EXPECT_EQ(Text(&IRecPreset::PromptFile, *preset), "p.wav");
    EXPECT_EQ(preset->SampleMs(), 0.2);
    EXPECT_TRUE(CheckRecPreset(preset.Get()));
}

TEST(RecPreset, SaveFormatWords)
{
    TRef<TRecPreset> preset = New<TRecPreset>();
    // The position of a word is its format code, so the order here must match the codes.
    const char* words[] = {"default", "cmprs", "RIFF", "SPHERE", "nohdr"};
    for (std::int32_t code = 0; code < 5; ++code) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(SetSaveFormatByName(preset.Get(), words[code]));
        EXPECT_EQ(preset->SaveFormat(), code);
        EXPECT_STREQ(SaveFormatWord(code), words[code]);
    }
    // Words are matched by case. A failed call changes nothing, so the format stays at code 4 from
    // the last turn of the loop.
    EXPECT_FALSE(SetSaveFormatByName(preset.Get(), "Default"));
    EXPECT_EQ(preset->SaveFormat(), kSaveNoHdr);
    EXPECT_EQ(SaveFormatWord(5), nullptr);
}

// The sample period and count depend on the channel's step, and the range, offset and units on the
// calibration entry that bears its name.
TEST(RecPreset, MakeDescriptor)
{
    TRef<TCalPreset> cal = New<TCalPreset>();
    cal->ReadPreset(SectionOf("CHname=b\nrange=3\noffset=0.25\nunits_name=mm\n").Get());
    TRef<TRecPreset> preset = New<TRecPreset>();
    preset->ReadPreset(SectionOf("NCHAN=2\nsample_ms=0.1\nbufsec=2\nCH=1\nCHname=a\nDCHAN=2\n"
                                 "CH=2\nCHname=b\nDCHAN=4\n")
                           .Get(),
                       "pn");
    preset->SetCalPreset(cal.Get());

    TRef<TWaveDescriptorC> second(MakeDescriptor(preset.Get(), 2));
    // Channel 2 has DCHAN=4, twice the step of channel 1, so its period is 0.2 ms instead of 0.1
    // ms. The buffer of 2 s then holds 2000 / 0.2 = 10000 samples.
    EXPECT_DOUBLE_EQ(second->SamplePeriodMs(), 0.2);
    EXPECT_EQ(second->GetCount(), 10000);
    EXPECT_EQ(second->ChannelNameText(), "b");
    EXPECT_EQ(second->PresetNameText(), "pn");
    EXPECT_EQ(second->FileNameText(), "VK27");
    EXPECT_EQ(second->UnitsText(), "mm");
    EXPECT_EQ(second->RangeValue(), 3.0);
    EXPECT_EQ(second->OffsetValue(), 0.25);
    // The entry for "b" has no log2_range= line, so the default applies.
    EXPECT_EQ(second->GetLog2Range(), kDefaultLog2Range);
    EXPECT_EQ(second->StartTimeMs(), 0.0);

    TRef<TWaveDescriptorC> fifth(MakeDescriptor(preset.Get(), 5)); // past NChan: channel 1
    EXPECT_EQ(fifth->ChannelNameText(), "a");
    EXPECT_DOUBLE_EQ(fifth->SamplePeriodMs(), 0.1);
    // 2000 ms / 0.1 ms gives 20000 samples. Channel "a" has no calibration entry, hence the range
    // of 20 and "Volts" below.
    EXPECT_EQ(fifth->GetCount(), 20000);
    EXPECT_EQ(fifth->RangeValue(), 20.0);
    EXPECT_EQ(fifth->UnitsText(), "Volts");

    // Values no check has passed still give a usable descriptor.
    preset->ReadPreset(SectionOf("NCHAN=2\nCH=1\nDCHAN=-1\nCH=2\nsample_ms=0.001\nbufsec=1e9\n").Get(),
                       "bad");
    TRef<TWaveDescriptorC> bad(MakeDescriptor(preset.Get(), 2));
    EXPECT_EQ(bad->SamplePeriodMs(), kPresetSampleMs);
    TRef<TWaveDescriptorC> huge(MakeDescriptor(preset.Get(), 1));
    EXPECT_EQ(huge->GetCount(), 0);
}

// Channel is the one at fault, or 0 when the fault concerns the whole preset or there is none.
struct TCheckCase {
    const char* Name;
    const char* Section;
    TPresetFault Fault;
    std::int32_t Channel;
};

// The buffer rows mark both ends of the sample count. At 1 ms, 2147483.648 s is 2^31 samples, one
// more than a signed 32-bit count can hold, while 2147483.647 s just fits. In the slow channel row
// the buffer lasts 0.1 ms: channel 1 still gets one sample, but channel 2, with twice the step,
// has a period of 0.2 ms and gets none, so the fault names channel 2.
const TCheckCase kCheckCases[] = {
    {"good", "NCHAN=2\nNSCAN=3\nCH=2\nOCHAN=3\nDCHAN=6\n", TPresetFault::None, 0},
    {"no_channels", "NCHAN=0\n", TPresetFault::ChannelCount, 0},
    {"negative_scan", "NCHAN=2\nNSCAN=-2\n", TPresetFault::ScanLength, 0},
    {"offset_past_scan", "NCHAN=2\nNSCAN=2\nCH=2\nOCHAN=3\n", TPresetFault::ChannelOffset, 2},
    {"offset_zero", "NCHAN=2\nCH=1\nOCHAN=0\n", TPresetFault::ChannelOffset, 1},
    {"step_negative", "NCHAN=2\nCH=2\nDCHAN=-1\n", TPresetFault::ChannelStep, 2},
    {"period_zero", "sample_ms=0\n", TPresetFault::SamplePeriod, 0},
    {"period_negative", "sample_ms=-0.1\n", TPresetFault::SamplePeriod, 0},
    {"buffer_2_31", "sample_ms=1\nbufsec=2147483.648\n", TPresetFault::BufferLength, 1},
    {"buffer_below_2_31", "sample_ms=1\nbufsec=2147483.647\n", TPresetFault::None, 0},
    {"buffer_of_slow_channel", "NCHAN=2\nNSCAN=2\nbufsec=0.0001\nsample_ms=0.1\nCH=2\nDCHAN=4\n",
     TPresetFault::BufferLength, 2},
    {"buffer_zero", "bufsec=0\n", TPresetFault::BufferLength, 1},
    {"display_negative", "dspsec=-1\n", TPresetFault::DisplayLength, 1},
};

class RecPresetCheck : public testing::TestWithParam<TCheckCase> {};

TEST_P(RecPresetCheck, RefusesUnusableLayouts)
{
    TRef<TRecPreset> preset = New<TRecPreset>();
    preset->ReadPreset(SectionOf(GetParam().Section).Get(), "lab");
    const TPresetCheck check = CheckRecPreset(preset.Get());
    EXPECT_EQ(check.Fault, GetParam().Fault);
    EXPECT_EQ(check.Channel, GetParam().Channel);
    // The text is made from the same preset and check result: empty when the check passed,
    // otherwise quoting the preset's name, so that a user can tell which preset was refused.
    const std::string text = PresetRefusalText(preset.Get(), check);
    if (check)
        EXPECT_EQ(text, "");
    else
        EXPECT_NE(text.find("\"lab\""), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecPresetCheck, testing::ValuesIn(kCheckCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// A null preset is a fault of its own, and the refusal text must cope without a name to quote.
TEST(RecPreset, CheckRefusesNoPreset)
{
    EXPECT_EQ(CheckRecPreset(nullptr).Fault, TPresetFault::NoPreset);
    EXPECT_NE(PresetRefusalText(nullptr, CheckRecPreset(nullptr)), "");
}

// MatchWaves looks for the listed preset that fits the shown waves and reads it into Preset. It
// goes by the preset name the waves carry, or by their channel names if that name is empty.
class MatchWavesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order of the list matters: "three" has to stay last for NothingFits. It shares
        // "left" and "right" with "stereo" but has a third channel, so the number of channels has
        // to count in a match as well.
        Add("two", "NCHAN=2\nCH=1\nCHname=mic\nCH=2\nCHname=egg\n");
        Add("stereo", "NCHAN=2\nCH=1\nCHname=left\nCH=2\nCHname=right\nsample_Hz=44100\n");
        Add("three", "NCHAN=3\nCH=1\nCHname=left\nCH=2\nCHname=right\n");
    }
    void Add(const char* name, const char* text) { List->Add(SectionOf(text).Get(), name); }

    TRef<TStrInList> List = New<TStrInList>();
    TRef<TRecPreset> Preset = New<TRecPreset>();
};

TEST_F(MatchWavesTest, ByPresetNameEvenWithOtherChannelNames)
{
    TPresetPlot shown("NCHAN=1\nCH=1\nCHname=whatever\n", "stereo");
    // Stops the test here if the plot was not laid out, since the match would then have no channel
    // to take the preset name from.
    ASSERT_EQ(shown.Set->GetChannelCount(), 1);
    EXPECT_TRUE(MatchWaves(Preset.Get(), List.Get(), shown.Set->GetReader()));
    EXPECT_EQ(Text(&IRecPreset::PresetName, *Preset), "stereo");
    // The shown section sets no rate, so this period can only come from the listed "stereo" with
    // its 44100 Hz.
    EXPECT_DOUBLE_EQ(Preset->SampleMs(), 1000.0 / 44100.0);
}

TEST_F(MatchWavesTest, ByChannelNamesWithoutAPresetName)
{
    TPresetPlot shown("NCHAN=2\nCH=1\nCHname=left\nCH=2\nCHname=right\n", "");
    EXPECT_TRUE(MatchWaves(Preset.Get(), List.Get(), shown.Set->GetReader()));
    // "two" has the right number of channels but other names and is passed over.
    EXPECT_EQ(Text(&IRecPreset::PresetName, *Preset), "stereo");
}

TEST_F(MatchWavesTest, NothingFits)
{
    TPresetPlot unnamed("NCHAN=2\nCH=1\nCHname=left\nCH=2\nCHname=other\n", "");
    // A search by channel names reads the candidates into Preset as it goes, so a failed one still
    // overwrites what the caller had there.
    EXPECT_FALSE(MatchWaves(Preset.Get(), List.Get(), unnamed.Set->GetReader()));
    EXPECT_EQ(Text(&IRecPreset::PresetName, *Preset), "three"); // the last one read

    TRef<TRecPreset> untouched = New<TRecPreset>();
    TPresetPlot named("NCHAN=2\nCH=1\nCHname=left\nCH=2\nCHname=right\n", "gone");
    // The channel names would fit "stereo", but the waves carry a preset name that is not in the
    // list, and there is no fallback to channel names. Nothing is read, so the count stays at the
    // 0 of a new preset.
    EXPECT_FALSE(MatchWaves(untouched.Get(), List.Get(), named.Set->GetReader()));
    EXPECT_EQ(untouched->NChan(), 0);
}

} // namespace
} // namespace vk27
