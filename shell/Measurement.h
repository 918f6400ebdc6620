// The texts that readouts leave in files: the number scanner and the data-file line of the
// measurement sequence, the block that Log readouts appends to the session log, and the one
// append that both go through. No windows: the main window and `vk27-cli measure` share them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// The numbers of a readout text, as written: from the text's first ':' on, every run of '-',
/// '.' and digits that starts with '-' or a digit and is followed by a blank, a tab, a CR or
/// the end of the text ("F0: 123.4 Hz, 5%" gives 123.4 alone: the 5 is followed by '%'). A run
/// without a digit ("-" between words) is no number. A text without ':' gives none.
[[nodiscard]] std::vector<std::string_view> ScanReadoutNumbers(std::string_view readout);

/// One line of a measurement data file: the numbers of every readout in order, separated by
/// tabs, a tab after them when there were any; then t1 and t2 (ms, each right-aligned in 10
/// characters with 3 decimals) separated by a tab; then a tab and the title when it is not
/// empty; then CR LF.
[[nodiscard]] std::string FormatMeasurementLine(std::span<const std::string> readouts, double t1Ms,
                                                double t2Ms, std::string_view title);

/// The line of the cursor times: "Initl\t" t1 "\tFinal\t" t2 "\tms", 3 decimals.
[[nodiscard]] std::string CursorTimesLine(double t1Ms, double t2Ms);

/// The block Log readouts appends: the cursor-times line, then every readout that is not empty,
/// their tab-separated columns padded to common widths. Lines end with CR LF.
[[nodiscard]] std::string FormatLogBlock(double t1Ms, double t2Ms, std::span<const std::string> readouts);

/// Appends text to the file (created when missing) in one write. False when the file cannot
/// be opened or the text did not reach it whole (a full disk, a failing device): the caller
/// then shows "Unable to write " + name; nothing is taken as written that was not.
[[nodiscard]] bool AppendToFile(const std::string& fileName, std::string_view text);

} // namespace vk27
