// The texts readouts leave in files: the number scanner, the data-file line, the log block and
// the append they go through.
#include "shell/Measurement.h"

#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TScanCase {
    const char* Name;
    const char* Readout;
    std::vector<std::string> Numbers;
};

const TScanCase kScanCases[] = {
    // The 5 is followed by the percent sign: no number.
    {"unit_glued", "F0: 123.4 Hz, 5%", {"123.4"}},
    {"tab_separated", "Mean:\t-2.50\t3.75", {"-2.50", "3.75"}},
    // The channel number sits before the colon: it is the label's.
    {"label_number",
     "Ch 1 Mic:\tInitl\t0.125\tFinal\t-0.250\tDif\t-0.375\tVolts",
     {"0.125", "-0.250", "-0.375"}},
    // A two-line stats readout: the CR ends the last number of the first line.
    {"two_lines",
     "Ch 2 Flow:\tMean\t0.012\tMin\t-0.981\tMax\t0.977\r\n\tStd\t0.301\tVolts",
     {"0.012", "-0.981", "0.977", "0.301"}},
    {"end_of_text", "RMS: 0.707", {"0.707"}},
    // A run from a point, or a dash alone, is no number; only what follows a run counts, so the
    // digit ending a word is one and the digit starting one is not.
    {"point_first", "x: .5 - 7 a1 2b", {"7", "1"}},
    {"no_colon", "123 456", {}},
    {"empty_fields", "Ch 1:\t\t\t\t\t\t", {}},
    // The percentage of the pitch readout: two blanks before it, a tab after.
    {"active", "F0:\tMean\t120.0\tHz\t  50.0\t% Active", {"120.0", "50.0"}},
};

class MeasurementScan : public testing::TestWithParam<TScanCase> {};

TEST_P(MeasurementScan, FindsTheNumbersAfterTheColon)
{
    const std::vector<std::string_view> found = ScanReadoutNumbers(GetParam().Readout);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), GetParam().Numbers);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasurementScan, testing::ValuesIn(kScanCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(MeasurementLine, NumbersThenCursorTimesThenTitle)
{
    const std::vector<std::string> readouts = {
        "Ch 1 Mic:\tInitl\t0.125\tFinal\t-0.250\tDif\t-0.375\tVolts",
        "Ch 2 Flow:\tMean\t0.012\tMin\t-0.981\tMax\t0.977\r\n\tStd\t0.301", "RMS trace:"};
    EXPECT_EQ(FormatMeasurementLine(readouts, 12.5, 1000.0, "<corpus.lst> /data/a.wav"),
              "0.125\t-0.250\t-0.375\t0.012\t-0.981\t0.977\t0.301\t    12.500\t  1000.000\t<corpus.lst> "
              "/data/a.wav\r\n");
    // No numbers: no leading tab; no title: no trailing tab.
    EXPECT_EQ(FormatMeasurementLine({}, 0.0, 39.9, ""), "     0.000\t    39.900\r\n");
    // Times past ten characters widen their field rather than lose digits.
    EXPECT_EQ(FormatMeasurementLine({}, -1.0, 1234567.25, "t"), "    -1.000\t1234567.250\tt\r\n");
}

TEST(LogBlock, CursorTimesThenTheReadoutsAlignedTogether)
{
    const std::vector<std::string> readouts = {"Ch 1 Audio:\tInitl\t0.5\tVolts", "",
                                               "Ch 2 F:\tRMS\t12.25\tVolts", "RMS trace:\tInitl\t1.0"};
    EXPECT_EQ(FormatLogBlock(10.0, 20.5, readouts), "Initl\t10.000\tFinal\t20.500\tms\r\n"
                                                    "Ch 1 Audio:\tInitl\t0.5  \tVolts\r\n"
                                                    "Ch 2 F:    \tRMS  \t12.25\tVolts\r\n"
                                                    "RMS trace: \tInitl\t1.0\r\n");
}

TEST(AppendToFile, AppendsAndReportsAFileItCannotWrite)
{
    TScratchFolder folder;
    const std::string name = folder / "data.dat";
    ASSERT_TRUE(AppendToFile(name, "a\r\n"));
    ASSERT_TRUE(AppendToFile(name, "b\r\n"));
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\r\nb\r\n");
    EXPECT_FALSE(AppendToFile(folder / "missing/data.dat", "a"));
    EXPECT_FALSE(AppendToFile(folder.Path.string(), "a")); // a folder
    EXPECT_FALSE(AppendToFile("", "a"));
    // A full disk takes the open but not all the bytes: the failure shows at the write or close.
    {
        TFileSizeLimit full(8);
        EXPECT_FALSE(AppendToFile(name, "more than the disk holds\r\n"));
    }
    // What fitted of the failed text is gone again: the file holds what it held.
    std::ifstream again(name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "a\r\nb\r\n");
}

} // namespace
} // namespace vk27
