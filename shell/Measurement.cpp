#include "shell/Measurement.h"

#include "plots/StrClpbd.h"
#include "text/Numbers.h"

#include <cstdio>
#include <unistd.h>

namespace vk27 {
namespace {

bool IsNumberChar(char c)
{
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}

bool EndsNumber(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

std::vector<std::string_view> ScanReadoutNumbers(std::string_view readout)
{
    std::vector<std::string_view> numbers;
    const std::size_t colon = readout.find(':');
    if (colon == std::string_view::npos)
        return numbers;
    std::size_t i = colon;
    while (i < readout.size()) {
        if (!IsNumberChar(readout[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < readout.size() && IsNumberChar(readout[i]))
            ++i;
        // A run that starts with a point (".5") is no number, nor is one glued to a unit
        // ("5%"), nor a dash without a digit (a separator).
        const std::string_view run = readout.substr(start, i - start);
        const bool hasDigit = run.find_first_of("0123456789") != std::string_view::npos;
        if (run.front() != '.' && hasDigit && (i == readout.size() || EndsNumber(readout[i])))
            numbers.push_back(run);
    }
    return numbers;
}

std::string FormatMeasurementLine(std::span<const std::string> readouts, double t1Ms, double t2Ms,
                                  std::string_view title)
{
    std::string line;
    for (const std::string& readout : readouts) {
        for (std::string_view number : ScanReadoutNumbers(readout)) {
            line += number;
            line += '\t';
        }
    }
    line += FormatReal(t1Ms, 10, 3);
    line += '\t';
    line += FormatReal(t2Ms, 10, 3);
    if (!title.empty()) {
        line += '\t';
        line += title;
    }
    line += "\r\n";
    return line;
}

std::string CursorTimesLine(double t1Ms, double t2Ms)
{
    return "Initl\t" + FormatReal(t1Ms, 0, 3) + "\tFinal\t" + FormatReal(t2Ms, 0, 3) + "\tms";
}

std::string FormatLogBlock(double t1Ms, double t2Ms, std::span<const std::string> readouts)
{
    TEqualizeTabs tabs;
    for (const std::string& text : readouts)
        tabs.Measure(text);
    std::string block = CursorTimesLine(t1Ms, t2Ms) + "\r\n";
    for (const std::string& text : readouts) {
        if (text.empty())
            continue;
        block += tabs.Pad(text);
        block += "\r\n";
    }
    return block;
}

bool AppendToFile(const std::string& fileName, std::string_view text)
{
    if (fileName.empty())
        return false;
    std::FILE* file = std::fopen(fileName.c_str(), "ab");
    if (file == nullptr)
        return false;
    const bool positioned = std::fseek(file, 0, SEEK_END) == 0;
    const long before = positioned ? std::ftell(file) : -1;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    // A part of the text that did reach the file is cut off again: a data file or log holds
    // whole lines and blocks, and the one that failed is written whole by the next try.
    if (!written && before >= 0) {
        // Should even this fail, the caller still reports the write as failed.
        [[maybe_unused]] const int cut = ::ftruncate(::fileno(file), before);
    }
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace vk27
