// Label exchange with other tools: praat's TextGrid (text format, UTF-8) and Audacity's label
// track text, to and from the lines of a label file.
#pragma once

#include "plots/LabelFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// One interval or point of a tier, times in seconds (a point has End == Start).
struct TGridItem {
    double Start = 0.0;
    double End = 0.0;
    std::string Text;
};

struct TGridTier {
    std::string Name;
    bool Intervals = true; ///< an IntervalTier; false: a TextTier of points
    double Start = 0.0;
    double End = 0.0;
    std::vector<TGridItem> Items;
};

struct TTextGrid {
    double Start = 0.0;
    double End = 0.0;
    std::vector<TGridTier> Tiers;
};

/// Reads a TextGrid in praat's long or short text format (UTF-8, a byte-order mark allowed).
/// False, with the reason in error, for text that is no TextGrid or whose counts and times do
/// not hold together.
bool ParseTextGrid(std::string_view text, TTextGrid& grid, std::string& error);

/// The TextGrid in praat's long text format, lines ended by LF.
[[nodiscard]] std::vector<std::string> FormatTextGrid(const TTextGrid& grid);

/// What a conversion had to leave out, one line each, for the user.
using TLosses = std::vector<std::string>;

/// The labels of the first tier of grid, in milliseconds: an interval from its start to its end
/// (empty intervals, the gaps between labels, are none), a point at its time. Other tiers,
/// text past kMaxLabelChars characters and characters a label line cannot hold are left out
/// and named in losses.
[[nodiscard]] std::vector<TLabelLine> LabelsFromTextGrid(const TTextGrid& grid, TLosses& losses);

/// A TextGrid of one tier named "labels": an interval tier (gaps filled with empty intervals)
/// when the labels, in order of time, are stretches that do not overlap; a point tier when
/// every label is a point; otherwise a point tier of the starts, the ends named in losses.
/// Lines that could not be read are left out and named. Text that is not UTF-8 is taken as
/// Latin-1.
[[nodiscard]] TTextGrid TextGridFromLabels(const std::vector<TLabelLine>& labels, TLosses& losses);

/// Audacity's label track: per label "start\tend\ttext" in seconds with 6 decimals. Lines that
/// could not be read are left out and named in losses.
[[nodiscard]] std::vector<std::string> FormatAudacityLabels(const std::vector<TLabelLine>& labels,
                                                            TLosses& losses);

/// text as UTF-8: valid sequences kept, every other byte taken as a Latin-1 character.
[[nodiscard]] std::string ToUtf8(std::string_view text);

} // namespace vk27
