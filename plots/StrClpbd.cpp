/*
 * Two independent helpers for tab-separated text. The collector keeps Used as the number of bytes
 * before the terminator, so each added line overwrites the old terminator and writes a new one.
 * The padder works in two passes: Measure keeps the widest field of each column, then both Pad
 * versions run the same walk, PadInto, and differ only in the sink that takes the characters. Text
 * shown together has to be measured completely before the first Pad.
 */
#include "plots/StrClpbd.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vk27 {

bool TStrOutClipboard::AddLine(std::string_view text)
{
    // The line, CR LF and the terminator; computed in 64 bits so a huge line cannot wrap.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Used leaves out the terminator, so the 3 covers CR, LF and the new terminator. A first line
    // of 4094 bytes needs 4097, which takes two steps, 8192 bytes.
    const std::int64_t needed = static_cast<std::int64_t>(Used) + static_cast<std::int64_t>(text.size()) + 3;
    if (needed > kMax)
        return false;
    const std::int64_t capacity = static_cast<std::int64_t>(Block.size());
    if (needed > capacity) {
        // Whole steps, as many as the line takes: one step is not enough for a long line.
        const std::int64_t steps = (needed + kBlockStep - 1) / kBlockStep;
        // Near the limit, rounding up to a whole step would give 2^31, one more than GetCapacity
        // can answer in 32 bits.
        const std::int64_t grown = std::min(steps * kBlockStep, kMax);
        Block.resize(static_cast<std::size_t>(grown), '\0');
    }
    char* end = Block.data() + Used;
    if (!text.empty())
        std::memcpy(end, text.data(), text.size());
    end += text.size();
    end[0] = '\r';
    end[1] = '\n';
    end[2] = '\0';
    Used = static_cast<std::int32_t>(needed - 1);
    return true;
}

std::vector<char> TStrOutClipboard::TakeBlock()
{
    std::vector<char> block;
    if (Block.empty())
        return block;
    Block.resize(static_cast<std::size_t>(Used) + 1);
    Block.shrink_to_fit();
    block.swap(Block);
    Used = 0;
    return block;
}

void TEqualizeTabs::Measure(std::string_view text)
{
    std::int32_t column = 0;
    std::int32_t count = 0;
    for (char c : text) {
        if (c == '\t') {
            if (column < kMaxColumns) {
                // Reset only sets Known to 0, so a width from earlier text may still stand here;
                // it is cleared when its column is first reached.
                for (; Known <= column; ++Known)
                    Widths[static_cast<std::size_t>(Known)] = 0;
                std::int32_t& width = Widths[static_cast<std::size_t>(column)];
                width = std::max(width, count);
                ++column;
            }
            count = 0;
        } else if (c == '\r') {
            column = 0;
            count = 0;
        } else if (c != '\n') {
            ++count;
        }
    }
}

std::int32_t TEqualizeTabs::GetWidth(std::int32_t column) const
{
    return column >= 0 && column < Known ? Widths[static_cast<std::size_t>(column)] : 0;
}

template <class TSink>
void TEqualizeTabs::PadInto(std::string_view text, TSink& sink) const
{
    std::int32_t column = 0;
    std::int32_t count = 0;
    for (char c : text) {
        if (c == '\t') {
            if (column < Known) {
                // A field of one character in a column of width 3 gets two blanks before its tab;
                // a field already that wide gets none.
                for (; count < Widths[static_cast<std::size_t>(column)]; ++count)
                    if (!sink(' '))
                        return;
            }
            if (!sink('\t'))
                return;
            if (column < kMaxColumns)
                ++column;
            count = 0;
            continue;
        }
        if (!sink(c))
            return;
        if (c == '\r') {
            column = 0;
            count = 0;
        } else if (c != '\n') {
            ++count;
        }
    }
}

char* TEqualizeTabs::Pad(std::string_view text, char* buffer, std::int32_t size) const
{
    if (buffer == nullptr || size < 1)
        return buffer;
    std::int32_t used = 0;
    auto sink = [&](char c) {
        // The last byte is held back for the terminator, so a size of 1 gives an empty string.
        if (used >= size - 1)
            return false;
        buffer[used++] = c;
        return true;
    };
    PadInto(text, sink);
    buffer[used] = '\0';
    return buffer;
}

std::string TEqualizeTabs::Pad(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    auto sink = [&](char c) {
        out += c;
        return true;
    };
    PadInto(text, sink);
    return out;
}

} // namespace vk27
