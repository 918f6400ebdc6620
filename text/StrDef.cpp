/*
 * Lets several independent cursors read the same text without copying it. Each reader holds a
 * reference to the block and three absolute positions, Start, Pos and Stop, while its callers see
 * positions counted from Start. Line reading goes through ReadTextLine, and SkipTo and ReadSection
 * build on it to cut nested sections out as further readers. The Match functions then take key and
 * number apart on a line already read.
 */
#include "text/StrDef.h"

#include <algorithm>
#include <cstring>

namespace vk27 {
namespace {

// ReadSection's line buffer: end lines are short, but a longer body line must not be taken for
// one because it was cut.
constexpr std::int32_t kSectionLineLength = 512;

// Takes 64 bits so that callers can add an offset to Start first without overflow; the result fits
// 32 bits because size does.
std::int32_t ClampToBlock(std::int64_t pos, std::int32_t size)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, size));
}

} // namespace

TStrIn::TStrIn(TStrBlock* block) : TStrIn(block, 0, block != nullptr ? block->GetSize() : 0) {}

TStrIn::TStrIn(TStrBlock* block, std::int32_t start, std::int32_t stop) : Block(block)
{
    const std::int32_t size = block != nullptr ? block->GetSize() : 0;
    Start = ClampToBlock(start, size);
    // A stop before the start gives an empty range here, unlike in SubRange, where it means the
    // end of the block.
    Stop = std::clamp(stop, Start, size);
    Pos = Start;
}

bool TStrIn::SubRange(std::int32_t start, std::int32_t stop, IStrIn** reader)
{
    if (reader == nullptr)
        return false;
    const std::int32_t size = Block ? Block->GetSize() : 0;
    const std::int32_t absStart = ClampToBlock(std::int64_t{Start} + start, size);
    // Offsets count from this reader's Start but are limited by the block, not by Stop, so the new
    // reader may reach past this one's range. With Start 100, offsets 20 and 50 give 120 to 150.
    const std::int32_t absStop = stop < start ? size : ClampToBlock(std::int64_t{Start} + stop, size);
    *reader = New<TStrIn>(Block.Get(), absStart, absStop);
    (*reader)->AddRef();
    return true;
}

void TStrIn::SetPos(std::int32_t pos)
{
    Pos = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{Start} + pos, Start, Stop));
}

char* TStrIn::ReadIndent(char* buffer, std::int32_t length)
{
    if (buffer == nullptr || length < 1)
        return buffer;
    std::int32_t stored = 0;
    if (Block) {
        const char* text = Block->GetText();
        for (; Pos < Stop && (text[Pos] == ' ' || text[Pos] == '\t'); ++Pos) {
            // Blanks that do not fit the buffer are still stepped over, so the cursor ends at the
            // first non-blank whatever the length.
            if (stored < length - 1)
                buffer[stored++] = text[Pos];
        }
    }
    buffer[stored] = '\0';
    return buffer;
}

char* TStrIn::ReadLine(char* buffer, std::int32_t length)
{
    if (buffer == nullptr || length < 1)
        return buffer;
    if (!Block || Pos >= Stop) {
        buffer[0] = '\0';
        return buffer;
    }
    return ReadTextLine(Block->GetText(), Pos, Stop, buffer, length);
}

std::int32_t TStrIn::SkipTo(char* line, const char* endLine, std::int32_t length)
{
    if (line == nullptr || length < 1)
        return GetPos();
    const char* wanted = endLine != nullptr ? endLine : "";
    // The loop ends because each ReadLine moves forward until it returns "". A blank line reads as
    // one space and so does not stop it.
    for (;;) {
        // Taken before the read, so a section that stops here excludes its end line while the
        // cursor already stands after it.
        const std::int32_t lineStart = GetPos();
        ReadLine(line, length);
        if (line[0] == '\0' || std::strcmp(line, wanted) == 0)
            return lineStart;
    }
}

const char* TStrInList::GetName(std::int32_t index)
{
    if (index < 1 || index > EntryCount)
        return "";
    return Entries[static_cast<std::size_t>(index - 1)].Name.c_str();
}

bool TStrInList::GetItem(std::int32_t index, IStrIn** reader)
{
    if (reader == nullptr)
        return false;
    *reader = nullptr;
    if (index < 1 || index > EntryCount)
        return false;
    IStrIn* stored = Entries[static_cast<std::size_t>(index - 1)].Reader.Get();
    // The caller gets a cursor of its own; reading through it leaves the stored reader's position
    // alone.
    return stored->SubRange(0, stored->GetSize(), reader);
}

bool TStrInList::Add(IStrIn* reader, const char* name)
{
    if (reader == nullptr || EntryCount >= kMaxEntries)
        return false;
    TEntry& entry = Entries[static_cast<std::size_t>(EntryCount)];
    entry.Reader.Reset(reader);
    entry.Name = name != nullptr ? name : "";
    ++EntryCount;
    return true;
}

TRef<IStrIn> OpenStrIn(const std::string& fileName, std::string_view signature)
{
    TRef<TStrBlock> block = LoadStrBlock(fileName, signature);
    if (!block)
        return {};
    return TRef<IStrIn>(New<TStrIn>(block.Get()));
}

TRef<IStrIn> OpenStrInFromMemory(std::string_view bytes, std::string_view signature)
{
    TRef<TStrBlock> block = LoadStrBlockFromMemory(bytes, signature);
    if (!block)
        return {};
    return TRef<IStrIn>(New<TStrIn>(block.Get()));
}

TRef<IStrIn> ReadSection(IStrIn& reader, const char* endLine)
{
    char line[kSectionLineLength];
    // Both positions are relative to the same reader, as SubRange expects. The stop is at least
    // the start, so an empty section stays empty instead of running to the end of the block.
    const std::int32_t start = reader.GetPos();
    const std::int32_t stop = reader.SkipTo(line, endLine, kSectionLineLength);
    TRef<IStrIn> section;
    reader.SubRange(start, stop, section.Out());
    return section;
}

bool MatchKey(const char* line, const char* key, const char*& rest)
{
    if (line == nullptr || key == nullptr)
        return false;
    const std::size_t keyLength = std::strlen(key);
    if (std::strncmp(line, key, keyLength) != 0)
        return false;
    // rest points into line itself and is valid only as long as that buffer is unchanged. Only the
    // prefix is compared: the key "Max" also matches "Maximum=3", with "imum=3" as the rest.
    rest = line + keyLength;
    return true;
}

bool MatchInt(const char* line, const char* key, std::int32_t& value)
{
    const char* rest = nullptr;
    return MatchKey(line, key, rest) && ParseInt(rest, value);
}

bool MatchSingle(const char* line, const char* key, float& value)
{
    const char* rest = nullptr;
    return MatchKey(line, key, rest) && ParseSingle(rest, value);
}

bool MatchDouble(const char* line, const char* key, double& value)
{
    const char* rest = nullptr;
    return MatchKey(line, key, rest) && ParseDouble(rest, value);
}

} // namespace vk27
