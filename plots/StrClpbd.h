// Tab-separated text for the clipboard: a collector of CR LF lines, a padder that lines up the
// columns of text shown in a fixed-pitch font, and the routine that draws such text with fixed
// tab stops.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// Collects lines into one block for the clipboard. Each line ends with CR LF and the block
/// always ends with a terminating zero.
class TStrOutClipboard {
public:
    /// The block is made and grown in steps of this many bytes.
    static constexpr std::int32_t kBlockStep = 4096;

    /// Appends text, CR LF and the terminator. The block grows by as many steps as the line
    /// needs. False (and nothing added) when the block would pass 2^31 - 1 bytes.
    bool AddLine(std::string_view text);
    /// The block cut to the used length + 1 (its last byte the terminator), handed over: this
    /// object holds none afterwards. Empty when no line was added since the last take.
    [[nodiscard]] std::vector<char> TakeBlock();

    /// Bytes the block holds now; 0 before the first line.
    std::int32_t GetCapacity() const { return static_cast<std::int32_t>(Block.size()); }

private:
    std::int32_t Used = 0;
    std::vector<char> Block;
};

/// Pads tab-separated text with blanks so that its columns line up: Measure every piece of text
/// shown together, then Pad each. The last field of a line takes no part.
class TEqualizeTabs {
public:
    static constexpr std::int32_t kMaxColumns = 256;

    /// No columns known.
    void Reset() { Known = 0; }
    /// Widens the columns to the fields of text (characters before each tab; CR starts a line,
    /// LF is not counted).
    void Measure(std::string_view text);
    /// Copies text into buffer, inserting blanks before each tab of a known column until its
    /// field reaches the column's width. Writes at most size - 1 characters and the terminator
    /// (nothing for a size below 1). Answers buffer.
    char* Pad(std::string_view text, char* buffer, std::int32_t size) const;
    /// Pad into a string, without a length limit.
    [[nodiscard]] std::string Pad(std::string_view text) const;

    std::int32_t GetColumnCount() const { return Known; }
    /// Width of column i (0..count - 1); 0 outside.
    std::int32_t GetWidth(std::int32_t column) const;

private:
    template <class TSink>
    void PadInto(std::string_view text, TSink& sink) const;

    std::array<std::int32_t, kMaxColumns> Widths{};
    std::int32_t Known = 0;
};

/// Draws tab-separated text through draw.TextOut(text, x, y): each field starts one tab width
/// right of the one before it, a CR (or the end of the text) returns x to where it started and
/// moves y down by lineHeight; LF is ignored. x and y come back where the next text would go.
template <class TDraw>
void DrawTabbedText(TDraw& draw, std::int32_t& x, std::int32_t& y, std::string_view text,
                    std::int32_t tabWidth, std::int32_t lineHeight)
{
    const std::int32_t left = x;
    std::int32_t column = left;
    std::string field;
    const auto flush = [&] {
        if (!field.empty())
            draw.TextOut(field, column, y);
        field.clear();
    };
    for (char c : text) {
        if (c == '\t') {
            flush();
            column += tabWidth;
        } else if (c == '\r') {
            flush();
            column = left;
            y += lineHeight;
        } else if (c != '\n') {
            field += c;
        }
    }
    flush();
    // The end of a text ends its line too, unless a CR just did.
    if (text.empty() || text.back() != '\r')
        y += lineHeight;
    x = left;
}

} // namespace vk27
