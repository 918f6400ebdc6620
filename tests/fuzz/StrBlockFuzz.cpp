// Fuzz target over the text reader: signature recognition, line reading, sections, key matching,
// numbers, positions and lists. Byte 0 chooses the signature; the rest is the file.
#include "tests/fuzz/FuzzSupport.h"
#include "text/Numbers.h"
#include "text/StrDef.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace vk27;
using namespace vk27::fuzz;

// Feeds arbitrary bytes to the text reader and traps as soon as a result breaks a bound or two
// ways of reading the same text disagree. The input becomes a text block, with or without a
// recognised signature, and one reader walks it line by line, descending into sections and adding
// each to a list shared by all levels. Afterwards the list is probed at and just past both ends,
// and the first bytes serve as raw positions for sub-ranges and byte reads.
constexpr const char* kSignatures[] = {"VK27PresetList", "VK27WaveList", "VK27TaskList", "VK27WaveSynthesis"};
// Bounds the recursion: sections are opened at depths 0 to 3, and at depth 4 the heads are passed
// over.
constexpr int kMaxDepth = 4;

void CheckNumbers(const char* rest)
{
    std::int32_t count = 0;
    // The longest 32-bit value, -2147483648, takes 11 characters.
    if (ParseInt(rest, count))
        Check(FormatInt(count).size() <= 11);
    double value = 0.0;
    if (ParseDouble(rest, value)) {
        Check(std::isfinite(value));
        double back = 0.0;
        Check(ParseDouble(FormatReal(value, 12, 6), back));
        // Half a unit of the sixth decimal allows for the rounding in the text; the relative part
        // allows for the precision of a double, which outweighs it for large values. At 1e9 the
        // allowance is 0.5e-6 + 1e-6.
        Check(std::fabs(back - value) <= 0.5e-6 + std::fabs(value) * 1e-15);
    }
    float single = 0.0f;
    // A text such as 1e39 is finite as a double but too large for a float, and must not come
    // through as infinity.
    if (ParseSingle(rest, single))
        Check(std::isfinite(single));
}

// Reads one level until a line of zero length; the guard ends the loop if none comes.
void Walk(IStrIn& reader, TStrInList& list, int depth)
{
    char indent[kStrLineLength];
    char line[kStrLineLength];
    for (int guard = 0; guard < 100000; ++guard) {
        reader.ReadIndent(indent, kStrLineLength);
        Check(std::strlen(indent) < kStrLineLength);
        reader.ReadLine(line, kStrLineLength);
        const std::size_t length = std::strlen(line);
        Check(length < kStrLineLength);
        Check(reader.GetPos() >= 0 && reader.GetPos() <= reader.GetSize());
        if (length == 0)
            return;
        Check(line[length - 1] != ' ' || length == 1);
        const char* equals = std::strchr(line, '=');
        if (equals != nullptr) {
            // The key keeps its equals sign and ends at the first one: "a=b=c" gives the key "a="
            // and the rest "b=c".
            const std::string key(line, static_cast<std::size_t>(equals - line + 1));
            const char* rest = nullptr;
            Check(MatchKey(line, key.c_str(), rest) && rest == equals + 1);
            std::int32_t count = -1;
            double value = -1.0;
            float single = -1.0f;
            const bool isInt = MatchInt(line, key.c_str(), count);
            // Matching a key and parsing the value must agree with parsing the rest directly, for
            // refusals as well as successes.
            Check(isInt == ParseInt(rest, count));
            Check(MatchDouble(line, key.c_str(), value) == ParseDouble(rest, value));
            Check(MatchSingle(line, key.c_str(), single) == ParseSingle(rest, single));
            CheckNumbers(rest);
            continue;
        }
        if (depth >= kMaxDepth || line[0] == ' ')
            continue;
        // A head: a bare word or a kind with a colon and an argument.
        const char* colon = std::strchr(line, ':');
        // For "wave:3" the word is "wave", the section is read up to "end_wave", and the list gets
        // the argument "3". A bare word gets an empty argument.
        const std::string word =
            colon != nullptr ? std::string(line, static_cast<std::size_t>(colon - line)) : std::string(line);
        const std::string endLine = "end_" + word;
        const std::int32_t before = reader.GetPos();
        TRef<IStrIn> section = ReadSection(reader, endLine.c_str());
        // A section must come back even when the input holds no matching end line.
        Check(static_cast<bool>(section));
        Check(reader.GetPos() >= before);
        Check(section->GetSize() <= reader.GetSize());
        list.Add(section.Get(), colon != nullptr ? colon + 1 : "");
        Walk(*section, list, depth + 1);
    }
}

void Positions(IStrIn& reader, TStrBlock& block, std::string_view bytes)
{
    // At most eight pairs of numbers come from the first 64 bytes. They may be negative, reversed
    // or far past the end, and SubRange must still succeed with a range inside the block.
    for (std::size_t i = 0; i + 8 <= bytes.size() && i < 64; i += 8) {
        std::int32_t start = 0, stop = 0;
        std::memcpy(&start, bytes.data() + i, 4);
        std::memcpy(&stop, bytes.data() + i + 4, 4);
        TRef<IStrIn> sub;
        Check(reader.SubRange(start, stop, sub.Out()));
        Check(sub->GetSize() >= 0 && sub->GetSize() <= block.GetSize());
        sub->SetPos(stop);
        Check(sub->GetPos() >= 0 && sub->GetPos() <= sub->GetSize());
        char line[kStrLineLength];
        sub->ReadLine(line, kStrLineLength);
        char raw[64];
        std::int32_t pos = start;
        // The mask limits the request to 0 to 63 bytes even for a negative stop (-1 gives 63), so
        // it fits raw. The position starts out arbitrary and must come back inside the block.
        const std::int32_t copied = block.ReadBytes(raw, stop & 63, pos);
        Check(copied >= 0 && copied <= 63 && pos >= 0 && pos <= block.GetSize());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The signature choice below reads byte 0, so there must be one.
    if (size == 0)
        return 0;
    const char* signature = kSignatures[data[0] % std::size(kSignatures)];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // The copy supplies the terminating zero that the parsers need and the input lacks.
    CheckNumbers(std::string(bytes.substr(0, 64)).c_str());

    TRef<TStrBlock> block = LoadStrBlockFromMemory(bytes, signature);
    if (!block) {
        // Unrecognised bytes still go through the reader, as text assembled in memory does.
        block.Reset(New<TStrBlock>());
        block->AppendText(bytes.data(),
                          static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), 1 << 20)));
    }
    TRef<IStrIn> reader(New<TStrIn>(block.Get()));
    TRef<TStrInList> list(New<TStrInList>());
    Walk(*reader, *list, 0);
    Check(list->Count() <= TStrInList::kMaxEntries);
    // List items count from 1, so 0 and Count() + 1 are the nearest indices that must be refused.
    for (std::int32_t i = 0; i <= list->Count() + 1; ++i) {
        TRef<IStrIn> item;
        const bool present = list->GetItem(i, item.Out());
        Check(present == (i >= 1 && i <= list->Count()));
        if (present) {
            char line[kStrLineLength];
            item->ReadLine(line, kStrLineLength);
        }
    }
    Positions(*reader, *block, bytes);
    return 0;
}
