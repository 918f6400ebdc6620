/*
 * Feeds text sections to a calibration preset and checks what its accessors then return, what it
 * writes, and whether the written lines read back to the same entries. Entries count from 1, so an
 * IndexOfName of 0 means that no entry has the name. The sections come from memory, while the
 * golden comparison goes through the real file writer and a file in the test folder.
 */
#include "acquisition/Presets.h"
#include "tests/acquisition/PresetTestKit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace vk27 {
namespace {

// EntryUnits fills a buffer of the caller; returning a string copies the text before that buffer
// goes.
std::string Units(ICalPreset& cal, std::int32_t i)
{
    char buffer[kStrLineLength];
    cal.EntryUnits(buffer, kStrLineLength, i);
    return buffer;
}

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps CR LF as stored, which the golden comparison needs.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(CalPreset, ReadsEntriesWithTheirDefaults)
{
    TRef<TCalPreset> cal = New<TCalPreset>();
    // The mic entry has no lines of its own, so it shows the defaults. In the second entry the
    // refused range=nan and offset=inf follow good values, so storing them would show.
    cal->ReadPreset(SectionOf("GAIN=2\n" // before any entry: ignored
                              "CHname=mic\n"
                              "CHname=flow meter\n"
                              "    A/D_CHAN=3\n"
                              "    GAIN=4\n"
                              "    RES=12\n"
                              "    range=2.5\n"
                              "    offset=-0.125\n"
                              "    log2_range=6\n"
                              "    units_name=l/s\n"
                              "    range=nan\n" // refused: not a finite range
                              "    offset=inf\n"
                              "    unknown=1\n")
                        .Get());
    ASSERT_EQ(cal->EntryCount(), 2);
    EXPECT_EQ(cal->IndexOfName("mic"), 1);
    EXPECT_EQ(cal->IndexOfName("flow meter"), 2);
    // Names are matched with their case.
    EXPECT_EQ(cal->IndexOfName("Mic"), 0);

    EXPECT_EQ(cal->EntryGain(1), 1);
    // The default is -1 because 0 is a real channel, which the golden test below writes and reads
    // back.
    EXPECT_EQ(cal->EntryADChannel(1), -1);
    EXPECT_EQ(cal->EntryResolution(1), 0);
    EXPECT_EQ(cal->EntryRange(1), 20.0);
    EXPECT_EQ(cal->EntryOffset(1), 0.0);
    EXPECT_EQ(cal->EntryLog2Range(1), 0.0);
    EXPECT_EQ(Units(*cal, 1), "Volts");

    EXPECT_EQ(cal->EntryADChannel(2), 3);
    EXPECT_EQ(cal->EntryGain(2), 4);
    EXPECT_EQ(cal->EntryResolution(2), 12);
    EXPECT_EQ(cal->EntryRange(2), 2.5);
    EXPECT_EQ(cal->EntryOffset(2), -0.125);
    EXPECT_EQ(cal->EntryLog2Range(2), 6.0);
    EXPECT_EQ(Units(*cal, 2), "l/s");

    // Outside 1..EntryCount: the bracketed values, and setters do nothing.
    for (const std::int32_t i : {0, 3, -1}) {
        SCOPED_TRACE(i);
        // Index 3 is one past the two entries. What comes back for these indexes differs from the
        // defaults: gain 0 and not 1, range 0 and not 20, empty units and not Volts.
        cal->SetEntryRange(7.0, i);
        cal->SetEntryUnits("x", i);
        EXPECT_EQ(cal->EntryADChannel(i), -1);
        EXPECT_EQ(cal->EntryGain(i), 0);
        EXPECT_EQ(cal->EntryResolution(i), 0);
        EXPECT_EQ(cal->EntryRange(i), 0.0);
        EXPECT_EQ(cal->EntryOffset(i), 0.0);
        EXPECT_EQ(cal->EntryLog2Range(i), 0.0);
        EXPECT_EQ(Units(*cal, i), "");
    }
    // The index is good here, so it is the value that gets refused.
    cal->SetEntryOffset(std::numeric_limits<double>::quiet_NaN(), 2);
    EXPECT_EQ(cal->EntryOffset(2), -0.125);

    // A second read replaces everything.
    cal->ReadPreset(SectionOf("CHname=other\n").Get());
    EXPECT_EQ(cal->EntryCount(), 1);
    EXPECT_EQ(cal->IndexOfName("mic"), 0);
}

TEST(CalPreset, DropsEntriesPastThe256th)
{
    std::string text;
    // RES makes a leak visible: entry 256 has 256 % 16 = 0 and the dropped entry 257 has 1. The
    // units_name line added after the loop belongs to the dropped entry as well.
    for (int i = 1; i <= 257; ++i)
        text += "CHname=c" + std::to_string(i) + "\nRES=" + std::to_string(i % 16) + "\n";
    text += "units_name=late\n";
    TRef<TCalPreset> cal = New<TCalPreset>();
    cal->ReadPreset(SectionOf(text).Get());
    ASSERT_EQ(cal->EntryCount(), 256);
    EXPECT_EQ(cal->IndexOfName("c256"), 256);
    EXPECT_EQ(cal->IndexOfName("c257"), 0);
    // The 257th entry's lines do not reach the 256th.
    EXPECT_EQ(cal->EntryResolution(256), 256 % 16);
    EXPECT_EQ(Units(*cal, 256), "Volts");
}

TEST(CalPreset, WritesTheGoldenLinesAndReadsThemBack)
{
    // One entry with nothing but defaults and one with every setting given, so the golden file
    // shows both forms.
    const char* section = "CHname=plain\n"
                          "CHname=full\n"
                          "A/D_CHAN=0\n"
                          "RES=12\n"
                          "GAIN=8\n"
                          "range=2.54\n"
                          "offset=-0.0012346\n"
                          "log2_range=-3.5\n"
                          "units_name=cm H2O\n";
    TRef<TCalPreset> cal = New<TCalPreset>();
    cal->ReadPreset(SectionOf(section).Get());

    // Through the file writer, which ends lines with CR LF.
    const std::string path = testing::TempDir() + "cal_written.txt";
    {
        TRef<IStrOut> out = CreateStrOut(path, "");
        ASSERT_TRUE(out);
        cal->WritePreset(out.Get());
        // The file is compared after Close has succeeded, when the writer has nothing left to put
        // out.
        ASSERT_TRUE(out->Close());
    }
    EXPECT_EQ(ReadBytes(path), ReadBytes(VK27_FIXTURES "/cal_written.txt"));
    std::filesystem::remove(path);

    TRef<TLinesOut> lines = New<TLinesOut>();
    cal->WritePreset(lines.Get());
    // A fresh preset takes the written text, so nothing from the first one can hide a lost line.
    TRef<TCalPreset> again = New<TCalPreset>();
    again->ReadPreset(SectionOf(lines->Text()).Get());
    ASSERT_EQ(again->EntryCount(), 2);
    EXPECT_EQ(again->EntryGain(2), 8);
    EXPECT_EQ(again->EntryADChannel(2), 0);
    EXPECT_EQ(again->EntryLog2Range(2), -3.5);
    // The value read was -0.0012346, which rounds to -0.001235 when written.
    EXPECT_EQ(again->EntryOffset(2), -0.001235); // six decimals
    EXPECT_EQ(Units(*again, 2), "cm H2O");
}

} // namespace
} // namespace vk27
