/*
 * Converts a label file to a TextGrid or an Audacity track, or a TextGrid to a label file. Each
 * direction reads its whole input, converts it in memory and only then opens the output, so an
 * input that cannot be read or parsed leaves an existing output untouched. The converters add what
 * they cannot carry over to a list of losses, which is reported after the output has been written.
 */
#include "shell/cli/CliLabels.h"

#include "plots/TextGrid.h"
#include "text/StrDef.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

// TextGrids are small; one past this is no TextGrid of labels.
constexpr std::streamsize kMaxTextGridBytes = 256 << 20;

bool WriteLines(const std::string& name, const std::vector<std::string>& lines)
{
    const TRef<IStrOut> out = CreateStrOut(name, "");
    if (!out)
        return false;
    for (const std::string& line : lines)
        if (!out->WriteLine(line.c_str()))
            return false;
    // The result of closing counts too: a write that fails only when the file is closed must not
    // pass as success.
    return out->Close();
}

bool ReadText(const std::string& name, std::string& text)
{
    // Opened in binary so that the parser gets the bytes as they are, line ends included.
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    // The limit is 268435456 bytes; a text of exactly that size still passes.
    return !in.bad() && static_cast<std::streamsize>(text.size()) <= kMaxTextGridBytes;
}

// Runs after a successful write, so exit code 1 from here means that the output exists but is not
// complete.
int Report(const TLosses& losses, const std::string& fileName, std::ostream& err)
{
    for (const std::string& loss : losses)
        CliError(err, kLabelsSyntax.Command, fileName) << loss << '\n';
    return losses.empty() ? 0 : 1;
}

int FromTextGrid(const std::string& gridName, const std::string& labelName, std::ostream& err)
{
    std::string text;
    if (!ReadText(gridName, text)) {
        CliError(err, kLabelsSyntax.Command, gridName) << "cannot be read\n";
        return 1;
    }
    TTextGrid grid;
    std::string error;
    if (!ParseTextGrid(text, grid, error)) {
        CliError(err, kLabelsSyntax.Command, gridName) << error << '\n';
        return 1;
    }
    TLosses losses;
    std::vector<std::string> lines;
    // The conversion fills losses while the lines are built; nothing is on disk yet.
    for (const TLabelLine& label : LabelsFromTextGrid(grid, losses))
        lines.push_back(FormatLabelLine(label.StartMs, label.EndMs, label.Text));
    if (!WriteLines(labelName, lines)) {
        CliError(err, kLabelsSyntax.Command) << "Unable to write " << labelName << '\n';
        return 1;
    }
    return Report(losses, gridName, err);
}

int FromLabels(const std::string& labelName, const std::string& textGrid, const std::string& audacity,
               std::ostream& err)
{
    std::vector<TLabelLine> labels;
    if (!ReadLabelFile(labelName, labels)) {
        CliError(err, kLabelsSyntax.Command, labelName) << "cannot be read\n";
        return 1;
    }
    TLosses losses;
    // Exactly one of the two names is non-empty, which RunLabels has checked, so an empty textGrid
    // means that the Audacity track is wanted.
    const std::string& outName = textGrid.empty() ? audacity : textGrid;
    const std::vector<std::string> lines = textGrid.empty()
                                               ? FormatAudacityLabels(labels, losses)
                                               : FormatTextGrid(TextGridFromLabels(labels, losses));
    if (!WriteLines(outName, lines)) {
        CliError(err, kLabelsSyntax.Command) << "Unable to write " << outName << '\n';
        return 1;
    }
    return Report(losses, labelName, err);
}

} // namespace

int RunLabels(std::span<const std::string_view> args, std::ostream&, std::ostream& err)
{
    std::string toTextGrid;
    std::string toAudacity;
    std::string fromTextGrid;
    const TCliOption options[] = {
        TCliOption::Text("--to-textgrid", toTextGrid),
        TCliOption::Text("--to-audacity", toAudacity),
        TCliOption::Text("--from-textgrid", fromTextGrid),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kLabelsSyntax, options, args, files, err))
        return 2;
    // Each test adds 1 for an option with text, so two options give 2 and none gives 0; both are
    // refused. An option given an empty text counts as not given.
    const int given = !toTextGrid.empty() + !toAudacity.empty() + !fromTextGrid.empty();
    if (given != 1) {
        CliError(err, kLabelsSyntax.Command) << "give one of --to-textgrid, --to-audacity, --from-textgrid\n";
        PrintUsage(kLabelsSyntax, err);
        return 2;
    }
    // The plain file argument changes its role: with --from-textgrid it is the output, in the
    // other two conversions it is the input.
    if (!fromTextGrid.empty())
        return FromTextGrid(fromTextGrid, files[0], err);
    return FromLabels(files[0], toTextGrid, toAudacity, err);
}

} // namespace vk27
