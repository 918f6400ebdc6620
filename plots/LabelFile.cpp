/*
 * Turns label lines into labels and back, and keeps one wave's labels in step with their file.
 * TLineFile cuts raw bytes into lines, ParseLabelLine splits a line into two times and a text, and
 * TLabelStore turns the times into sample indexes. OpenLabels starts a read that ReadMore carries
 * on in steps, so the labels can be incomplete while IsReading holds; AppendLabel finishes that
 * read before it rewrites the whole file. The time step has to be set before reading, as samples
 * are worked out when a line comes in.
 */
#include "plots/LabelFile.h"

#include "text/Numbers.h"
#include "text/StrDef.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace vk27 {
namespace {

constexpr char kCtrlZ = 26;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Length of the UTF-8 sequence that starts text[i], or 0 when none valid starts there.
std::size_t SequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t least = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms, and leads above F4 only codes beyond 10FFFF, so
    // both fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800) and the surrogates.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The real at text[pos...] after blanks: the longest run of the characters a number is written
// with. pos moves past it; false when it is no number.
bool ReadReal(std::string_view text, std::size_t& pos, double& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const std::size_t begin = pos;
    // strchr also matches the terminator of its list, so a NUL in the text has to be ruled out
    // separately.
    while (pos < text.size() && std::strchr("0123456789+-.eE", text[pos]) != nullptr && text[pos] != '\0')
        ++pos;
    return pos > begin && ParseDouble(text.substr(begin, pos - begin), value);
}

} // namespace

std::string FormatLabelLine(double startMs, double endMs, std::string_view text)
{
    std::string line = FormatReal(startMs, 10, 3);
    line += '\t';
    line += FormatReal(endMs, 9, 3);
    line += '\t';
    line += text;
    return line;
}

TLabelLine ParseLabelLine(std::string_view line)
{
    TLabelLine label;
    std::size_t pos = 0;
    double start = 0.0;
    double end = 0.0;
    if (!ReadReal(line, pos, start) || !ReadReal(line, pos, end)) {
        // What could not be read is the text: the line from where reading stopped.
        label.Read = false;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        label.Text = std::string(line.substr(pos));
        return label;
    }
    // Times are stored only once both numbers were read, so a half-read line keeps 0 for both.
    label.StartMs = start;
    label.EndMs = end;
    // Skips just the separator, so a text that itself starts with a blank keeps it. With "10 20
    // abc" pos stands at 5 here and the text starts at 6.
    if (pos < line.size())
        ++pos;
    label.Text = std::string(line.substr(pos));
    return label;
}

std::int32_t CountChars(std::string_view text)
{
    std::int32_t count = 0;
    // An invalid byte has length 0; the minimum of 1 keeps the loop moving.
    for (std::size_t i = 0; i < text.size(); ++count)
        i += std::max<std::size_t>(1, SequenceLength(text, i));
    return count;
}

// Steps as CountChars does, so the cut never falls inside a valid sequence: 2 characters of 61 C3
// A9 62 are the first 3 bytes.
std::string_view FirstChars(std::string_view text, std::int32_t count)
{
    std::size_t i = 0;
    for (std::int32_t n = 0; n < count && i < text.size(); ++n)
        i += std::max<std::size_t>(1, SequenceLength(text, i));
    return text.substr(0, i);
}

bool FitsLabelLine(unsigned char c)
{
    // Bytes from 0x80 up pass, which keeps UTF-8 sequences whole.
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

std::string CleanLabelText(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (FitsLabelLine(static_cast<unsigned char>(c)))
            clean += c;
    return clean;
}

TLineFile::TOpened TLineFile::Open(const std::string& name)
{
    Close();
    // Cleared here and not in Close, so Failed still answers after the file was closed.
    ReadError = false;
    File = std::fopen(name.c_str(), "rbe");
    if (File == nullptr)
        return errno == ENOENT ? TOpened::Missing : TOpened::Failed;
    struct stat info {};
    // Asks the open handle, not the name, so the answer is about the very file that will be read.
    // A folder can open for reading and is turned away here.
    if (fstat(fileno(File), &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return TOpened::Failed;
    }
    if (info.st_size == 0) {
        Close();
        return TOpened::Empty;
    }
    Buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    return TOpened::Open;
}

void TLineFile::Close()
{
    if (File != nullptr)
        std::fclose(File);
    File = nullptr;
    Buffer.reset();
    Pos = Size = 0;
    SkipLineFeed = false;
}

bool TLineFile::Fill()
{
    if (File == nullptr)
        return false;
    Pos = 0;
    Size = std::fread(Buffer.get(), 1, kBufferSize, File);
    if (Size == 0 && std::ferror(File) != 0)
        ReadError = true;
    return Size > 0;
}

// Gathers a line across as many buffer fills as it needs. An empty line returns true with line
// empty; false means that nothing was left to read.
bool TLineFile::ReadLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        if (Pos == Size && !Fill())
            return any;
        if (SkipLineFeed) {
            SkipLineFeed = false;
            // A CR as the buffer's last byte leaves its LF to the next fill. If that LF is also
            // the last byte there, the loop fills again with any still false, so a file ending in
            // CR LF yields no extra empty line.
            if (Buffer[Pos] == '\n' && ++Pos == Size)
                continue;
        }
        const char* begin = Buffer.get() + Pos;
        const std::size_t left = Size - Pos;
        const char* end = begin;
        while (end < begin + left && *end != '\r' && *end != '\n')
            ++end;
        line.append(begin, end);
        any = true;
        Pos += static_cast<std::size_t>(end - begin);
        if (Pos < Size) {
            // CR LF is one line end, and may be cut by the buffer's end.
            SkipLineFeed = Buffer[Pos] == '\r';
            ++Pos;
            return true;
        }
    }
}

bool ReadLabelFile(const std::string& name, std::vector<TLabelLine>& lines)
{
    lines.clear();
    TLineFile file;
    const TLineFile::TOpened opened = file.Open(name);
    if (opened == TLineFile::TOpened::Failed)
        return false;
    std::string line;
    // A missing or empty file is closed by now, so the first ReadLine returns false and the result
    // is true with no lines.
    while (file.ReadLine(line))
        lines.push_back(ParseLabelLine(line));
    if (file.Failed())
        lines.clear();
    return !file.Failed();
}

// Rounds to the nearest sample: 10.3 ms at 0.5 ms a sample is 20.6, so 21. Values out of range
// stop at the integer limits, as converting them would be undefined.
std::int32_t TLabelStore::ToSample(double ms) const
{
    if (!(TimeStep > 0.0))
        return 0;
    const double sample = std::nearbyint(ms / TimeStep);
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    // Written as a negation so that NaN ends here too, and not in the cast.
    if (!(sample < kMax))
        return std::numeric_limits<std::int32_t>::max();
    if (!(sample > kMin))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sample);
}

TLabelStore::TLabel TLabelStore::MakeLabel(std::string line) const
{
    const TLabelLine read = ParseLabelLine(line);
    TLabel label;
    label.Start = ToSample(read.StartMs);
    label.End = ToSample(read.EndMs);
    label.Text = read.Text;
    // Moved only after parsing, which reads from line. Keeping the raw line lets a rewrite
    // preserve even lines whose numbers could not be read.
    label.Line = std::move(line);
    return label;
}

// The reference lasts only until the labels change: adding one may move the whole vector.
const TLabelStore::TLabel& TLabelStore::GetLabel(std::int32_t i) const
{
    static const TLabel kNone;
    return i >= 1 && i <= GetCount() ? Labels[static_cast<std::size_t>(i - 1)] : kNone;
}

void TLabelStore::AttachWave(const std::string& wave)
{
    // A name the user chose stays while the wave stays.
    if (wave != Name.GetWaveName() || Name.GetName().empty())
        Name.Follow(wave);
    PendingStart = PendingEnd = -1;
    PendingText.clear();
    // Has to precede OpenLabels, which would otherwise write the previous wave's labels into the
    // new wave's missing or empty file. SetLabelFile keeps them for just that purpose.
    Labels.clear();
    Capacity = 0;
    OpenLabels();
}

void TLabelStore::SetLabelFile(const std::string& name)
{
    Name.SetName(name);
    OpenLabels();
}

void TLabelStore::OpenLabels()
{
    File.Close();
    const std::string& name = Name.GetName();
    // No name counts as Failed, which makes AppendLabel refuse until there is one.
    const TLineFile::TOpened opened = name.empty() ? TLineFile::TOpened::Failed : File.Open(name);
    // Labels are only ever added to a file that was read through.
    Unreadable = opened == TLineFile::TOpened::Failed;
    if (opened == TLineFile::TOpened::Open) {
        Labels.clear();
        Capacity = kFirstCapacity;
        Labels.reserve(static_cast<std::size_t>(Capacity));
        return;
    }
    // Only a file that is not there, or holds nothing, takes the labels shown: one that could
    // not be opened (no permission, a folder) may hold labels of its own.
    if (opened != TLineFile::TOpened::Failed && !Labels.empty())
        WriteFile(Labels);
}

// A file of 300 lines takes four calls: capacities 128, 192 and 256 fill up, then 320 takes the
// last 44 and the file closes. With exactly 128 lines the second call adds 0 and closes, so the
// end shows in IsReading, not in a full step.
std::int32_t TLabelStore::ReadMore()
{
    if (!File.IsOpen())
        return 0;
    if (GetCount() >= Capacity) {
        Capacity += kCapacityStep;
        Labels.reserve(static_cast<std::size_t>(Capacity));
    }
    std::int32_t added = 0;
    std::string line;
    while (GetCount() < Capacity) {
        if (!File.ReadLine(line)) {
            Unreadable = File.Failed();
            File.Close();
            break;
        }
        Labels.push_back(MakeLabel(std::move(line)));
        ++added;
    }
    return added;
}

void TLabelStore::ReadAll()
{
    // Ends because a call either fills a raised capacity or reaches the end and closes the file.
    while (File.IsOpen())
        ReadMore();
}

bool TLabelStore::WriteFile(const std::vector<TLabel>& labels) const
{
    const TRef<IStrOut> out = CreateStrOut(Name.GetName(), "");
    if (!out)
        return false;
    for (const TLabel& label : labels)
        if (!out->WriteLine(label.Line.c_str()))
            return false;
    return out->Close();
}

bool TLabelStore::AppendLabel(std::string_view text, std::int32_t start, std::int32_t end)
{
    // Comes first because the write replaces the whole file, so unread lines would be lost, and
    // because this read may itself set Unreadable.
    ReadAll();
    if (Unreadable || Name.GetName().empty())
        return false;
    TLabel label;
    label.Start = start;
    label.End = end;
    label.Text = CleanLabelText(text);
    // Built from the cleaned text, so a line break typed into a label cannot split it in two.
    label.Line = FormatLabelLine(start * TimeStep, end * TimeStep, label.Text);
    Labels.push_back(std::move(label));
    if (!WriteFile(Labels)) {
        // Takes the label back so that memory matches the file that was not replaced.
        Labels.pop_back();
        return false;
    }
    // After a missing or empty file the capacity can still be 0; it must not fall below the count.
    Capacity = std::max(Capacity, GetCount());
    return true;
}

bool TLabelStore::MarkLabel(std::int32_t initialCursor, std::int32_t finalCursor)
{
    // A mark at sample 0 is a fixed one. With PendingStart 200, PendingEnd -1 and finalCursor 900
    // the label spans 200 to 900.
    const std::int32_t start = PendingStart >= 0 ? PendingStart : initialCursor;
    const std::int32_t end = PendingEnd >= 0 ? PendingEnd : finalCursor;
    // On failure the marks and text stay, so the same label can be tried again.
    if (!AppendLabel(PendingText, start, end))
        return false;
    PendingStart = PendingEnd = -1;
    PendingText.clear();
    return true;
}

} // namespace vk27
