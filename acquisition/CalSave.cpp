// Writing the calibration back into its preset list.
#include "acquisition/CalSave.h"

#include <cstdint>

namespace vk27 {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line of the body: its bytes as written (indentation and trailing blanks included) and
// its text as a reader compares it (both ends trimmed).
struct TRawLine {
    std::string_view Raw;
    std::string_view Text;
};

class TLineWalk {
public:
    explicit TLineWalk(std::string_view body) : Body(body) {}

    /// The next line; false at the end of the text.
    bool Next(TRawLine& line)
    {
        const auto stop = static_cast<std::int32_t>(Body.size());
        if (Pos >= stop)
            return false;
        const TLineSpan span = ScanLine(Body.data(), Pos, stop);
        // Only blanks up to the end, or a line starting with Ctrl-Z: no lines are left.
        if (span.Begin == span.End && !span.Blank)
            return false;
        std::int32_t end = span.End;
        while (end > span.Begin && IsBlank(Body[static_cast<std::size_t>(end - 1)]))
            --end;
        line.Raw = Body.substr(static_cast<std::size_t>(Pos), static_cast<std::size_t>(span.End - Pos));
        line.Text =
            Body.substr(static_cast<std::size_t>(span.Begin), static_cast<std::size_t>(end - span.Begin));
        Pos = span.Next;
        return true;
    }

private:
    std::string_view Body;
    std::int32_t Pos = 0;
};

bool WriteRaw(IStrOut& out, std::string_view raw)
{
    return out.WriteLine(std::string(raw).c_str());
}

bool HasCalSection(std::string_view body)
{
    TLineWalk walk(body);
    TRawLine line;
    bool inOther = false;
    while (walk.Next(line)) {
        if (inOther) {
            inOther = line.Text != "end_preset";
            continue;
        }
        if (line.Text == "preset:cal")
            return true;
        inOther = line.Text.starts_with("preset:");
    }
    return false;
}

} // namespace

TCalSaveStatus RewriteCalSection(ICalPreset& cal, std::string_view body, IStrOut& out)
{
    if (!HasCalSection(body))
        return TCalSaveStatus::NoCalSection;
    TLineWalk walk(body);
    TRawLine line;
    bool inOther = false;
    bool written = false;
    bool ok = true;
    while (ok && walk.Next(line)) {
        if (written || inOther) {
            inOther = inOther && line.Text != "end_preset";
            ok = WriteRaw(out, line.Raw);
            continue;
        }
        if (line.Text != "preset:cal") {
            // A section of another preset is copied whole, so a `preset:cal` inside it is text.
            inOther = line.Text.starts_with("preset:");
            ok = WriteRaw(out, line.Raw);
            continue;
        }
        ok = WriteRaw(out, line.Raw);
        TRawLine old;
        bool closed = false;
        while (!closed && walk.Next(old))
            closed = old.Text == "end_preset";
        if (!ok)
            break;
        cal.WritePreset(&out);
        // A section left open at the end of the list stays open, as it was.
        if (closed)
            ok = WriteRaw(out, old.Raw);
        written = true;
    }
    // The entries' own lines are not checked here: a writer's failure is sticky, so a later
    // line or the writer's Close reports it.
    return ok ? TCalSaveStatus::Saved : TCalSaveStatus::WriteFailed;
}

TCalSaveStatus SaveCalPreset(ICalPreset* cal, const std::string& fileName, const TOpenStrOut& open)
{
    if (cal == nullptr)
        return TCalSaveStatus::WriteFailed;
    const TRef<TStrBlock> block = LoadStrBlock(fileName, kPresetListSignature);
    if (!block)
        return TCalSaveStatus::NotPresetList;
    const std::string_view body(block->GetText(), static_cast<std::size_t>(block->GetSize()));
    if (!HasCalSection(body))
        return TCalSaveStatus::NoCalSection;
    TRef<IStrOut> out = open ? open(fileName, kPresetListSignature) : TRef<IStrOut>();
    if (!out)
        return TCalSaveStatus::WriteFailed;
    const TCalSaveStatus status = RewriteCalSection(*cal, body, *out);
    // Close settles it: every line, those of the entries too, reached the file, or the file
    // was left alone.
    if (!out->Close() || status != TCalSaveStatus::Saved)
        return TCalSaveStatus::WriteFailed;
    return TCalSaveStatus::Saved;
}

std::string CalSaveMessage(TCalSaveStatus status, const std::string& fileName)
{
    switch (status) {
    case TCalSaveStatus::Saved:
        return {};
    case TCalSaveStatus::NotPresetList:
        return "The calibration was not saved: " + fileName + " cannot be read as a preset list.";
    case TCalSaveStatus::NoCalSection:
        return "The calibration was not saved: " + fileName + " has no calibration section (preset:cal).";
    case TCalSaveStatus::WriteFailed:
        return "The calibration was not saved: " + fileName + " could not be written. It is unchanged.";
    }
    return {};
}

} // namespace vk27
