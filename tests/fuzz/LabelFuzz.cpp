// Fuzz target over the label readers: the bytes as a TextGrid and as the lines of a label file.
// A TextGrid that reads must convert to labels, and labels to a TextGrid that reads again with
// the same number of labels in its one tier.
#include "plots/TextGrid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace vk27;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckLabelLines(std::string_view bytes)
{
    std::vector<TLabelLine> labels;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        labels.push_back(ParseLabelLine(bytes.substr(start, end - start)));
        Check(CountChars(labels.back().Text) <= static_cast<std::int32_t>(labels.back().Text.size()));
        start = end + 1;
    }
    TLosses losses;
    const TTextGrid grid = TextGridFromLabels(labels, losses);
    std::string text;
    for (const std::string& line : FormatTextGrid(grid))
        text += line + "\n";
    TTextGrid again;
    std::string error;
    Check(ParseTextGrid(text, again, error));
    Check(again.Tiers.size() == 1 && again.Tiers[0].Items.size() == grid.Tiers[0].Items.size());
    Check(FormatAudacityLabels(labels, losses).size() <= labels.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TTextGrid grid;
    std::string error;
    if (ParseTextGrid(bytes, grid, error)) {
        TLosses losses;
        for (const TLabelLine& label : LabelsFromTextGrid(grid, losses))
            Check(CountChars(label.Text) <= kMaxLabelChars);
    } else {
        Check(!error.empty());
    }
    if (size <= 4096)
        CheckLabelLines(bytes);
    return 0;
}
