/*
 * Carries labels between three forms: TextGrid text, the TTextGrid structure and the lines of a
 * label file, with Audacity's track text as a further output. On reading, TGridTokens throws the
 * layout away and yields bare values, TGridReader demands them one by one in a fixed order, and
 * ParseTextGrid fills the grid from them. Grids count in seconds and label lines in milliseconds,
 * so every crossing multiplies or divides by 1000. A text that breaks the format ends the reading
 * with a message, while the conversions go on and name in losses what they drop.
 */
#include "plots/TextGrid.h"

#include "text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vk27 {
namespace {

// The values of a TextGrid in order: numbers, strings and <flags>. Field names, "=", ":",
// bracketed indexes ("item [1]:") and "!" comments are layout, in the long and the short format
// alike.
struct TToken {
    // Tells which of the two fields below counts: Number for a number, Text for a string (outer
    // quotes removed) or a flag (angle brackets removed).
    enum class TKind { Number, String, Flag } Kind = TKind::Number;
    double Number = 0.0;
    std::string Text;
};

// Walks the text once, with Pos moving only forward. It holds a view and copies out just the
// values, so the text must stay valid as long as the object is used.
class TGridTokens {
public:
    explicit TGridTokens(std::string_view text) : Text(text)
    {
        // substr stops at the end of the text, so a text shorter than three bytes simply compares
        // unequal.
        if (Text.substr(0, 3) == "\xEF\xBB\xBF")
            Text.remove_prefix(3);
    }

    /// The next value; nothing at the end or for text that is no value.
    std::optional<TToken> Next()
    {
        // Each pass either returns or moves Pos on by at least one character, so the loop ends on
        // every text.
        for (;;) {
            while (Pos < Text.size() && IsSpace(Text[Pos]))
                ++Pos;
            if (Pos >= Text.size())
                return std::nullopt;
            const char c = Text[Pos];
            if (c == '!') {
                while (Pos < Text.size() && Text[Pos] != '\n')
                    ++Pos;
            } else if (c == '[') {
                // The index is skipped with its brackets; otherwise the 1 of "item [1]:" would
                // come out as a number and shift all values after it.
                const std::size_t close = Text.find(']', Pos);
                if (close == std::string_view::npos)
                    return std::nullopt;
                Pos = close + 1;
            } else if (c == '"') {
                return ReadString();
            } else if (c == '<') {
                const std::size_t close = Text.find('>', Pos);
                if (close == std::string_view::npos)
                    return std::nullopt;
                TToken flag{TToken::TKind::Flag, 0.0, std::string(Text.substr(Pos + 1, close - Pos - 1))};
                Pos = close + 1;
                return flag;
            } else if (IsNumberStart(c)) {
                // Only the first character of a word decides, and a number must stand apart: "xmin
                // = 5" yields 5, while "xmin=5" is skipped whole as a name.
                return ReadNumber();
            } else {
                // A field name, "=" or ":".
                while (Pos < Text.size() && !IsSpace(Text[Pos]) && Text[Pos] != '"' && Text[Pos] != '[')
                    ++Pos;
            }
        }
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
    static bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

    // Pos is at the opening quote on entry and just behind the closing one on return. Line ends
    // inside the quotes belong to the string.
    std::optional<TToken> ReadString()
    {
        TToken token{TToken::TKind::String, 0.0, {}};
        ++Pos;
        while (Pos < Text.size()) {
            if (Text[Pos] == '"') {
                // Two quotes in a row stand for one quote of the text, so "say ""a""" yields say
                // "a"; a single one ends the string.
                if (Pos + 1 < Text.size() && Text[Pos + 1] == '"') {
                    token.Text += '"';
                    Pos += 2;
                    continue;
                }
                ++Pos;
                return token;
            }
            token.Text += Text[Pos++];
        }
        return std::nullopt; // no closing quote
    }

    // The word runs to the next blank and goes to ParseDouble in one piece. Nothing is returned
    // when that refuses it, which the reader treats like the end of the text.
    std::optional<TToken> ReadNumber()
    {
        const std::size_t begin = Pos;
        while (Pos < Text.size() && !IsSpace(Text[Pos]))
            ++Pos;
        TToken token{TToken::TKind::Number, 0.0, {}};
        if (!ParseDouble(Text.substr(begin, Pos - begin), token.Number))
            return std::nullopt;
        return token;
    }

    std::string_view Text;
    std::size_t Pos = 0;
};

// Each demand uses up one token, whether it fits or not. Callers chain the demands with ||, so the
// first failure stops the reading and its message stays in Error, which refers to the caller's
// string.
class TGridReader {
public:
    TGridReader(std::string_view text, std::string& error) : Tokens(text), Error(error) {}

    // value is written only when the token has the right kind; what names the expected item for
    // the message.
    bool String(std::string& value, const char* what)
    {
        const std::optional<TToken> token = Tokens.Next();
        if (!token || token->Kind != TToken::TKind::String)
            return Fail(what);
        value = token->Text;
        return true;
    }
    bool Number(double& value, const char* what)
    {
        const std::optional<TToken> token = Tokens.Next();
        if (!token || token->Kind != TToken::TKind::Number)
            return Fail(what);
        value = token->Number;
        return true;
    }
    /// A count of at most limit.
    bool Count(std::int64_t& value, std::int64_t limit, const char* what)
    {
        double number = 0.0;
        if (!Number(number, what))
            return false;
        // Written as a negated range so that NaN fails too. The limit is tested before the cast,
        // which keeps the cast in range. With a limit of 10, 3 passes while -1, 2.5 and 11 fail.
        if (!(number >= 0.0 && number <= static_cast<double>(limit)) || number != std::floor(number))
            return Fail(what);
        value = static_cast<std::int64_t>(number);
        return true;
    }
    /// "<exists>" in the long format; the short one writes it too.
    bool Flag(const char* what)
    {
        // Another flag, such as <absent>, is refused like a wrong kind of value.
        const std::optional<TToken> token = Tokens.Next();
        if (!token || token->Kind != TToken::TKind::Flag || token->Text != "exists")
            return Fail(what);
        return true;
    }
    // Always answers false, so that a caller can set the message and leave in one statement.
    bool Fail(const char* what)
    {
        Error = std::string("no TextGrid: ") + what + " expected";
        return false;
    }

private:
    TGridTokens Tokens;
    std::string& Error;
};

// Every item has at least two values, so a count above the text's size cannot be true.
bool ReadTier(TGridReader& in, std::int64_t limit, TGridTier& tier)
{
    std::string kind;
    if (!in.String(kind, "tier class"))
        return false;
    if (kind != "IntervalTier" && kind != "TextTier")
        return in.Fail("IntervalTier or TextTier");
    tier.Intervals = kind == "IntervalTier";
    std::int64_t count = 0;
    // The order of these calls is the order of the values in the text; || keeps it and stops at
    // the first failure.
    if (!in.String(tier.Name, "tier name") || !in.Number(tier.Start, "tier xmin") ||
        !in.Number(tier.End, "tier xmax") || !in.Count(count, limit, "item count"))
        return false;
    // Count has held count to limit, so the reservation stays in proportion to the length of the
    // text.
    tier.Items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        TGridItem item;
        if (tier.Intervals) {
            if (!in.Number(item.Start, "interval xmin") || !in.Number(item.End, "interval xmax") ||
                !in.String(item.Text, "interval text"))
                return false;
        } else {
            if (!in.Number(item.Start, "point time") || !in.String(item.Text, "point mark"))
                return false;
            // Keeps the rule that a point ends where it starts, which also lets it pass the test
            // below.
            item.End = item.Start;
        }
        // An interval of no length is accepted; only an end before the start is refused.
        if (item.End < item.Start)
            return in.Fail("an item that ends after it starts");
        tier.Items.push_back(std::move(item));
    }
    return true;
}

// The counterpart of ReadString: quotes inside are doubled, so say "a" becomes "say ""a""".
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

std::string Seconds(double value)
{
    // Praat reads any number of decimals; microseconds are what a label file holds.
    std::string text = FormatReal(value, 0, 6);
    // "2.500000" becomes "2.5"; "3.000000" becomes "3." and loses its point in the next step. The
    // search for '.' keeps the zeros of a whole number such as 100.
    while (text.size() > 1 && text.back() == '0' && text.find('.') != std::string::npos)
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    // A tiny negative value rounds to zero but keeps its sign, which is removed here.
    return text == "-0" ? "0" : text;
}

// Indexes count from 0, the lines named to the user from 1.
std::string LineNumber(std::size_t index)
{
    return "line " + FormatInt(static_cast<std::int64_t>(index) + 1);
}

} // namespace

bool ParseTextGrid(std::string_view text, TTextGrid& grid, std::string& error)
{
    // The grid is emptied first and then filled as values arrive, so after a failure it can hold a
    // part of the text. error is left alone on success.
    grid = {};
    TGridReader in(text, error);
    // A value takes at least one byte and an item two values, so a text of 1000 bytes cannot hold
    // more than 500 items. The same bound serves for the tiers.
    const auto limit = static_cast<std::int64_t>(text.size() / 2);
    std::string fileType;
    std::string objectClass;
    std::int64_t tiers = 0;
    if (!in.String(fileType, "File type") || !in.String(objectClass, "Object class"))
        return false;
    if (fileType != "ooTextFile" || objectClass != "TextGrid")
        return in.Fail("\"ooTextFile\" \"TextGrid\"");
    if (!in.Number(grid.Start, "xmin") || !in.Number(grid.End, "xmax") || !in.Flag("tiers? <exists>") ||
        !in.Count(tiers, limit, "tier count"))
        return false;
    grid.Tiers.resize(static_cast<std::size_t>(tiers));
    for (TGridTier& tier : grid.Tiers)
        if (!ReadTier(in, limit, tier))
            return false;
    // Whatever follows the last item of the last tier is not looked at.
    return true;
}

// ParseTextGrid skips the names, "=" and bracketed indexes written here, so for reading back it is
// the order and kind of the values that must not change. Times are rounded to microseconds by
// Seconds.
std::vector<std::string> FormatTextGrid(const TTextGrid& grid)
{
    std::vector<std::string> lines = {
        "File type = \"ooTextFile\"",
        "Object class = \"TextGrid\"",
        "",
        "xmin = " + Seconds(grid.Start) + " ",
        "xmax = " + Seconds(grid.End) + " ",
        "tiers? <exists> ",
        "size = " + FormatInt(static_cast<std::int64_t>(grid.Tiers.size())) + " ",
        "item []: ",
    };
    for (std::size_t t = 0; t < grid.Tiers.size(); ++t) {
        const TGridTier& tier = grid.Tiers[t];
        const char* items = tier.Intervals ? "intervals" : "points";
        lines.push_back("    item [" + FormatInt(static_cast<std::int64_t>(t) + 1) + "]:");
        lines.push_back(std::string("        class = \"") + (tier.Intervals ? "IntervalTier" : "TextTier") +
                        "\" ");
        lines.push_back("        name = " + Quoted(tier.Name) + " ");
        lines.push_back("        xmin = " + Seconds(tier.Start) + " ");
        lines.push_back("        xmax = " + Seconds(tier.End) + " ");
        lines.push_back(std::string("        ") + items +
                        ": size = " + FormatInt(static_cast<std::int64_t>(tier.Items.size())) + " ");
        for (std::size_t i = 0; i < tier.Items.size(); ++i) {
            const TGridItem& item = tier.Items[i];
            lines.push_back(std::string("        ") + items + " [" +
                            FormatInt(static_cast<std::int64_t>(i) + 1) + "]:");
            // A point is written with its one time; its End is not used.
            if (tier.Intervals) {
                lines.push_back("            xmin = " + Seconds(item.Start) + " ");
                lines.push_back("            xmax = " + Seconds(item.End) + " ");
                lines.push_back("            text = " + Quoted(item.Text) + " ");
            } else {
                lines.push_back("            number = " + Seconds(item.Start) + " ");
                lines.push_back("            mark = " + Quoted(item.Text) + " ");
            }
        }
    }
    return lines;
}

std::vector<TLabelLine> LabelsFromTextGrid(const TTextGrid& grid, TLosses& losses)
{
    std::vector<TLabelLine> labels;
    // Starts at the second tier because the first is the one converted. Three tiers give two
    // losses, for tier 2 and tier 3.
    for (std::size_t t = 1; t < grid.Tiers.size(); ++t)
        losses.push_back("tier " + FormatInt(static_cast<std::int64_t>(t) + 1) + " \"" + grid.Tiers[t].Name +
                         "\" left out: a label file holds one tier");
    if (grid.Tiers.empty())
        return labels;
    const TGridTier& tier = grid.Tiers.front();
    for (std::size_t i = 0; i < tier.Items.size(); ++i) {
        const TGridItem& item = tier.Items[i];
        // An interval without text is a gap between labels. A point without text still marks a
        // time and is kept.
        if (tier.Intervals && item.Text.empty())
            continue;
        // Counts the skipped gaps too, so the number matches the index the item has in the
        // TextGrid.
        const std::string where = std::string(tier.Intervals ? "interval " : "point ") +
                                  FormatInt(static_cast<std::int64_t>(i) + 1);
        std::string text = CleanLabelText(item.Text);
        // A changed length shows that CleanLabelText took something out. This is named apart from
        // the cut below; one item can cause both losses.
        if (text.size() != item.Text.size())
            losses.push_back(where + ": line ends and control characters left out");
        if (CountChars(text) > kMaxLabelChars) {
            losses.push_back(where + ": text cut to " + FormatInt(kMaxLabelChars) + " characters: \"" + text +
                             "\"");
            // Cut only after the loss was noted, since the message quotes the whole text.
            text = std::string(FirstChars(text, kMaxLabelChars));
        }
        // From seconds to milliseconds: 1.25 becomes 1250. The final true marks the line as read,
        // without which the conversions below would leave it out.
        labels.push_back({item.Start * 1000.0, item.End * 1000.0, std::move(text), true});
    }
    return labels;
}

TTextGrid TextGridFromLabels(const std::vector<TLabelLine>& labels, TLosses& losses)
{
    std::vector<TLabelLine> sorted;
    // Done before the sorting, while i is still the position of the line in the label file.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].Read)
            sorted.push_back(labels[i]);
        else
            losses.push_back(LineNumber(i) + " could not be read: \"" + labels[i].Text + "\"");
    }
    // Stable, so labels with the same start keep the order of their lines.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TLabelLine& a, const TLabelLine& b) { return a.StartMs < b.StartMs; });

    bool allPoints = true;
    bool stretches = true;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        allPoints = allPoints && sorted[i].EndMs == sorted[i].StartMs;
        // Stretches may touch: 0-100 and 100-250 qualify, 0-100 and 90-250 do not, and neither
        // does a label without length.
        stretches = stretches && sorted[i].EndMs > sorted[i].StartMs &&
                    (i == 0 || sorted[i].StartMs >= sorted[i - 1].EndMs);
    }
    // With no labels both flags are still true; the test for empty makes that case a point tier
    // without items, and no loss is reported.
    const bool intervals = !sorted.empty() && stretches;
    if (!intervals && !allPoints)
        losses.push_back("the labels overlap or some are points: each is written as a point at its start, "
                         "without its end");

    TTextGrid grid;
    TGridTier tier;
    tier.Name = "labels";
    tier.Intervals = intervals;
    // Starting from 0 makes the grid begin at 0 unless a label lies before it.
    double first = 0.0;
    double last = 0.0;
    for (const TLabelLine& label : sorted) {
        first = std::min(first, label.StartMs / 1000.0);
        // In a point tier the ends are dropped, so they must not stretch the grid either.
        last = std::max(last, (intervals ? label.EndMs : label.StartMs) / 1000.0);
    }
    // A grid spans some time even when its one point lies at its start.
    if (!(last > first))
        last = first + 0.001;
    tier.Start = grid.Start = first;
    tier.End = grid.End = last;
    // The time up to which the tier is filled. Labels at 0.5-1 s and 1.5-2 s give an empty
    // interval 0-0.5, the first label, an empty one 1-1.5 and the second label.
    double at = first;
    for (const TLabelLine& label : sorted) {
        const double start = label.StartMs / 1000.0;
        if (intervals && start > at)
            tier.Items.push_back({at, start, {}});
        const double end = intervals ? label.EndMs / 1000.0 : start;
        tier.Items.push_back({start, end, ToUtf8(label.Text)});
        at = end;
    }
    // Needed when all labels lie before 0: one from -2 to -1 s leaves -1 to 0 to be filled.
    if (intervals && at < last)
        tier.Items.push_back({at, last, {}});
    grid.Tiers.push_back(std::move(tier));
    return grid;
}

std::vector<std::string> FormatAudacityLabels(const std::vector<TLabelLine>& labels, TLosses& losses)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TLabelLine& label = labels[i];
        if (!label.Read) {
            losses.push_back(LineNumber(i) + " could not be read: \"" + label.Text + "\"");
            continue;
        }
        // The labels keep the order of their lines here. One from 1500 to 2000 ms starts with
        // 1.500000 and 2.000000, parted by tabs.
        lines.push_back(FormatReal(label.StartMs / 1000.0, 0, 6) + '\t' +
                        FormatReal(label.EndMs / 1000.0, 0, 6) + '\t' + ToUtf8(label.Text));
    }
    return lines;
}

std::string ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Relies on FirstChars answering at least one byte for text that is not empty; otherwise i
        // would stand still.
        const std::string_view one = FirstChars(text.substr(i), 1);
        const auto lead = static_cast<unsigned char>(text[i]);
        // More than one byte is a whole sequence and a byte below 0x80 is ASCII; both are copied
        // unchanged.
        if (one.size() > 1 || lead < 0x80) {
            out += one;
        } else {
            // A byte that starts no sequence: its Latin-1 character, two bytes in UTF-8.
            out += static_cast<char>(0xC0 | (lead >> 6));
            // Example: 0xE9 gives 0xC0 | 3 = 0xC3 above and 0x80 | 0x29 = 0xA9 here.
            out += static_cast<char>(0x80 | (lead & 0x3F));
        }
        i += one.size();
    }
    return out;
}

} // namespace vk27
