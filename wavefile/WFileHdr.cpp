/*
 * Translates between text headers and the values needed to read or write samples. For reading, a
 * parse function runs the key loop over the header lines and fills a TAsciiHeader, and
 * ResolveChannel then turns one channel of it into byte positions, strides, shifts and a sample
 * count checked against the file size. For writing, the entries are first collected as strings,
 * measured, and packed into a block only when they fit. The key loop depends on order: values
 * before the first `CH=` become the defaults of all channels, so the channel count must come
 * before it.
 */
#include "wavefile/WFileHdr.h"

#include "text/Numbers.h"
#include "text/StrDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vk27 {
namespace {

constexpr char kCtrlZ = 26;

// A zero byte ends a line just as a line break does, because the header blocks written here
// separate their entries with zeros.
bool IsLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r' || c == kCtrlZ;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text)
{
    // The size is compared first, so memcmp never reads past a short buffer.
    return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

/// The running per-channel values of the key loop and where they go.
class TChannelEntries {
public:
    // Keeps a reference, so the header must outlive this object.
    explicit TChannelEntries(TAsciiHeader& header) : Header(header) {}

    THeaderChannel& Running() { return Value; }
    /// Lines of a block named by an out-of-range `CH=` go nowhere, not even into the running
    /// values the next block inherits.
    bool Ignoring() const { return CurrentChannel != 0 && !InTable(CurrentChannel); }

    // Starts the block of a channel. The running values are not reset, so a channel inherits what
    // the block before it set: units given for channel 1 also hold for channel 2 unless its own
    // block changes them.
    void ChannelLine(std::int32_t channel)
    {
        if (!SeenChannel) {
            // The first `CH=` hands the values read so far to every channel in the table, which
            // also covers channels that never get a block of their own. It uses the channel count
            // as known at this moment.
            SpreadToAll();
            SeenChannel = true;
        } else {
            StoreCurrent();
        }
        CurrentChannel = channel;
        // The channel number is the default position in the scan; an `OCHAN=` line in the block
        // can still replace it.
        if (InTable(channel))
            Value.OChan = channel;
    }

    // Must run after the last line, since a block is otherwise stored only when the next `CH=`
    // arrives. Without any `CH=`, the values go to all channels.
    void Finish()
    {
        if (!SeenChannel)
            SpreadToAll();
        else
            StoreCurrent();
    }

private:
    static bool InTable(std::int32_t channel) { return channel >= 1 && channel <= kMaxHeaderChannels; }

    void SpreadToAll()
    {
        // The count comes from the file, so it is clamped to the table before it is used as a loop
        // limit.
        const std::int32_t count = std::clamp(Header.NChan, 0, kMaxHeaderChannels);
        for (std::int32_t i = 1; i <= count; ++i) {
            THeaderChannel& entry = Header.Channels[i - 1];
            entry = Value;
            // Assumes plain interleaving: in a 2-channel file the channels get OChan 1 and 2 and
            // both get DChan 2. This overrides an `OCHAN=` or `DCHAN=` that stood before the first
            // `CH=`.
            entry.OChan = i;
            entry.DChan = Header.NChan;
        }
        Value.DChan = Header.NChan;
    }

    void StoreCurrent()
    {
        // A block with a number outside the table is dropped here, which keeps the index in
        // bounds.
        if (InTable(CurrentChannel))
            Header.Channels[CurrentChannel - 1] = Value;
    }

    TAsciiHeader& Header;
    THeaderChannel Value;
    std::int32_t CurrentChannel = 0;
    bool SeenChannel = false;
};

/// Cuts the next line of the buffer: at most kHeaderLineChars characters are kept.
/// Returns false at the end of the buffer.
bool NextLine(std::span<const std::uint8_t> bytes, std::size_t& pos, std::string& line)
{
    line.clear();
    if (pos >= bytes.size())
        return false;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    std::size_t end = pos;
    while (end < bytes.size() && !IsLineEnd(text[end]))
        ++end;
    // An overlong line is cut, but pos still moves past its real end, so the rest is not taken for
    // a new line.
    line.assign(text + pos, std::min<std::size_t>(end - pos, kHeaderLineChars));
    pos = end + 1;
    // A '\n' after a line end belongs to it. Otherwise CR LF would produce an empty line, and an
    // empty line ends the key loop.
    if (pos < bytes.size() && text[pos] == '\n')
        ++pos;
    return true;
}

// Leaves value untouched when the key does not match, so an earlier entry survives.
bool MatchText(const char* line, const char* key, std::string& value)
{
    const char* rest = nullptr;
    if (!MatchKey(line, key, rest))
        return false;
    value = rest;
    return true;
}

/// A SPHERE string field: the key, the length digits, one blank, the text.
bool MatchSphereText(const char* line, const char* key, std::string& value)
{
    const char* rest = nullptr;
    if (!MatchKey(line, key, rest))
        return false;
    // For "sample_coding -s3 pcm" the key ends after "-s", the digit 3 and the blank are skipped,
    // and "pcm" remains. The length digits are not compared with the text.
    while (*rest >= '0' && *rest <= '9')
        ++rest;
    if (*rest == ' ')
        ++rest;
    value = rest;
    return true;
}

/// Reads every key the line may start with into the header.
void ReadKeyLine(const char* line, TAsciiHeader& header, TChannelEntries& entries, double& rateHz)
{
    std::int32_t number = 0;
    double real = 0.0;
    // Handled before everything else and returns at once, because it switches the block that later
    // lines belong to.
    if (MatchInt(line, "CH=", number)) {
        entries.ChannelLine(number);
        return;
    }
    // Values that hold for the whole file. The own spelling and the SPHERE spelling of a key fill
    // the same field, so the code after the parsing need not tell them apart.
    if (MatchInt(line, "HDR=", number))
        header.HeaderBytes = number;
    else if (MatchInt(line, "NCHAN=", number) || MatchInt(line, "channel_count -i ", number))
        header.NChan = number;
    else if (MatchInt(line, "NSAMP=", number) || MatchInt(line, "sample_count -i ", number))
        header.NSamp = number;
    else if (MatchInt(line, "NSCAN=", number))
        header.NScan = number;
    else if (MatchInt(line, "RES=", number) || MatchInt(line, "sample_sig_bits -i ", number))
        header.Res = number;
    else if (MatchDouble(line, "sample_ms=", real))
        header.SamplePeriodMs = real > 0.0 ? real : header.SamplePeriodMs;
    else if (MatchDouble(line, "sample_Hz=", real) || MatchDouble(line, "sample_rate -i ", real)) {
        // The first rate line counts; a rate of zero or below gives no period.
        if (rateHz == 0.0)
            rateHz = real > 0.0 ? real : -1.0;
    } else if (MatchDouble(line, "start_ms=", real))
        header.StartMs = real;
    else if (MatchDouble(line, "stop_ms=", real))
        header.StopMs = real;
    else if (MatchText(line, "link_ext=", header.LinkExt) || MatchText(line, "preset=", header.Preset))
        return;
    else if (std::strcmp(line, "byte_order=10") == 0 || std::strcmp(line, "sample_byte_format -s2 10") == 0)
        header.BigEndian = true;
    else if (MatchInt(line, "sample_n_bytes -i ", number))
        header.SampleNBytes = number;
    else if (MatchSphereText(line, "sample_coding -s", header.SampleCoding))
        return;
    else if (MatchInt(line, "nframe_compress=", number))
        header.NFrameCompress = number;
    else if (MatchInt(line, "nblock=", number))
        header.NBlock = number;
    else if (MatchInt(line, "ncoef=", number))
        header.NCoef = number;
    else if (MatchDouble(line, "alpha=", real))
        header.Alpha = real;
    else if (MatchInt(line, "log2_area_scale=", number))
        header.Log2AreaScale = number;
    // Stands after the file-wide keys on purpose: those still count inside an ignored block, while
    // the channel keys below do not.
    if (entries.Ignoring())
        return;
    // These go into the running values, not into the table; the next `CH=` or Finish stores them.
    THeaderChannel& running = entries.Running();
    if (MatchInt(line, "OCHAN=", number))
        running.OChan = number;
    else if (MatchInt(line, "DCHAN=", number))
        running.DChan = number;
    else if (MatchDouble(line, "range=", real))
        running.Range = real;
    else if (MatchDouble(line, "offset=", real))
        running.Offset = real;
    else if (!MatchText(line, "units_name=", running.Units))
        MatchText(line, "CHname=", running.Name);
}

/// NSCAN as the layout uses it.
std::int32_t ScanWords(const TAsciiHeader& header)
{
    // A scan length of 0 falls back to the channel count, the case where each channel appears once
    // per scan.
    return header.NScan != 0 ? header.NScan : header.NChan;
}

/// The channel's stored entries when its layout integers are usable; nil otherwise.
const THeaderChannel* UsableChannel(const TAsciiHeader& header, std::int32_t channel)
{
    // The table is fixed in size, so a channel beyond it is refused even when the file's own count
    // would allow it.
    if (header.NChan <= 0 || channel < 1 || channel > header.NChan || channel > kMaxHeaderChannels)
        return nullptr;
    const std::int32_t scan = ScanWords(header);
    const THeaderChannel& entry = header.Channels[channel - 1];
    // These become divisors and word offsets: a bad one drops the channel here.
    if (scan <= 0 || entry.DChan <= 0 || entry.DChan > scan || entry.OChan < 1 || entry.OChan > scan)
        return nullptr;
    return &entry;
}

// The key carries its own "=", and no zero byte is added here; EntryBytes counts it and PackBlock
// leaves room for it.
void AddEntry(std::vector<std::string>& entries, std::string_view key, std::string_view value)
{
    std::string entry(key);
    entry += value;
    entries.push_back(std::move(entry));
}

// The extra byte per entry is its terminating zero.
std::size_t EntryBytes(const std::vector<std::string>& entries)
{
    std::size_t bytes = 0;
    for (const std::string& entry : entries)
        bytes += entry.size() + 1;
    return bytes;
}

/// The preset, link and time entries that both block forms write after their layout.
void AddTimeEntries(std::vector<std::string>& entries, const THeaderWriteGroup& group,
                    std::string_view linkExt)
{
    if (!group.Preset.empty())
        AddEntry(entries, "preset=", group.Preset);
    if (!linkExt.empty())
        AddEntry(entries, "link_ext=", linkExt);
    // The time of the last sample, not the end of its period: 1001 samples of 0.1 ms from 0 stop
    // at 100 ms. Computed in double, so long files do not overflow.
    const double stopMs =
        (static_cast<double>(group.SampleCount) - 1.0) * group.SamplePeriodMs + group.StartMs;
    // Nine decimals: six would move the end of an hour at 11025 Hz by 20 ms.
    AddEntry(entries, "sample_ms=", FormatReal(group.SamplePeriodMs, 0, 9));
    AddEntry(entries, "start_ms=", FormatReal(group.StartMs, 0, 6));
    AddEntry(entries, "stop_ms=", FormatReal(stopMs, 0, 6));
}

/// A channel's calibration entries; the offset only when it is not 0.
void AddChannelEntries(std::vector<std::string>& entries, const THeaderWriteChannel& channel)
{
    if (!channel.Name.empty())
        AddEntry(entries, "CHname=", channel.Name);
    AddEntry(entries, "units_name=", channel.Units);
    AddEntry(entries, "range=", FormatReal(channel.Range, 0, 6));
    if (channel.Offset != 0.0)
        AddEntry(entries, "offset=", FormatReal(channel.Offset, 0, 6));
}

/// The header block of headerBytes: the entries packed from byte 0, each followed by a zero
/// byte, zeros after them, and Ctrl-Z in the last byte. The entries must fit (EntriesFit).
void PackBlock(const std::vector<std::string>& entries, std::int64_t headerBytes,
               std::vector<std::uint8_t>& block)
{
    // The block starts as zeros, so stepping one byte past each entry is enough to terminate it.
    block.assign(static_cast<std::size_t>(headerBytes), 0);
    std::size_t pos = 0;
    for (const std::string& entry : entries) {
        std::memcpy(block.data() + pos, entry.data(), entry.size());
        pos += entry.size() + 1;
    }
    block.back() = kCtrlZ;
}

/// The entries of channels [first, first + count) of the group, in writing order.
std::vector<std::string> WaveEntries(const THeaderWriteGroup& group, std::int32_t first, std::int32_t count,
                                     std::int64_t headerBytes, std::string_view linkExt)
{
    std::vector<std::string> entries;
    // The signature must come first and be followed by its zero byte, because DetectHeaderForm
    // looks for exactly that at byte 0.
    entries.emplace_back(kWaveSignature);
    // The block size is itself an entry, so the entries have to be rebuilt for each size that is
    // tried.
    if (headerBytes != kDefaultHeaderBytes)
        AddEntry(entries, "HDR=", FormatInt(headerBytes));
    AddEntry(entries, "NSAMP=", FormatInt(group.SampleCount));
    // Written ahead of the first `CH=`, since the parser spreads its defaults over the channel
    // count at that line. A single channel needs neither key.
    if (count > 1)
        AddEntry(entries, "NCHAN=", FormatInt(count));
    AddEntry(entries, "RES=", FormatInt(group.Log2Range));
    AddTimeEntries(entries, group, linkExt);
    for (std::int32_t i = 0; i < count; ++i) {
        const THeaderWriteChannel& channel = group.Channels[static_cast<std::size_t>(first + i)];
        // Numbers start at 1 in each file: if the group's channel at index 3 is the first one
        // placed here, it becomes `CH=1`.
        if (count > 1)
            AddEntry(entries, "CH=", FormatInt(i + 1));
        AddChannelEntries(entries, channel);
    }
    return entries;
}

/// Entries fit when a zero byte still follows them and the last byte stays free for Ctrl-Z.
bool EntriesFit(const std::vector<std::string>& entries, std::int64_t headerBytes)
{
    // A block of 1024 bytes takes at most 1022 bytes of entries. The zero after the last entry
    // reads back as an empty line, which ends the key loop before the Ctrl-Z.
    return static_cast<std::int64_t>(EntryBytes(entries)) <= headerBytes - 2;
}

} // namespace

// Looks at the first bytes alone. The binary form also needs a zero right after the signature, so
// longer text that merely begins the same way is not accepted; the size test keeps that index
// valid. SPHERE files are not recognised here but in ParseSphereHeader.
THeaderForm DetectHeaderForm(std::span<const std::uint8_t> bytes)
{
    if (StartsWith(bytes, kHeaderTextSignature))
        return THeaderForm::StandAlone;
    if (bytes.size() > kWaveSignature.size() && StartsWith(bytes, kWaveSignature) &&
        bytes[kWaveSignature.size()] == 0)
        return THeaderForm::Wave;
    return THeaderForm::None;
}

namespace {

/// The key loop over the lines after the first, shared by both text headers.
void ReadKeyLines(std::span<const std::uint8_t> bytes, TAsciiHeader& header)
{
    TChannelEntries entries(header);
    double rateHz = 0.0;
    std::size_t pos = 0;
    std::string line;
    NextLine(bytes, pos, line); // the signature matches no key
    while (NextLine(bytes, pos, line)) {
        // An empty line appears where two zero bytes meet, which is how the padding of a block
        // stops the loop.
        if (line.empty() || line == kHeaderTextEnd || line == "end_head")
            break;
        ReadKeyLine(line.c_str(), header, entries, rateHz);
    }
    entries.Finish();
    // A valid sample_ms takes precedence over a rate. The rate is converted only after the loop,
    // so the order of the two lines does not matter: 10000 Hz gives 0.1 ms.
    if (header.SamplePeriodMs <= 0.0 && rateHz > 0.0)
        header.SamplePeriodMs = 1000.0 / rateHz;
    // From here on 0 is the single value for "no usable period"; infinite and NaN values end up
    // there too.
    if (!std::isfinite(header.SamplePeriodMs) || header.SamplePeriodMs <= 0.0)
        header.SamplePeriodMs = 0.0;
    // A missing or senseless resolution becomes 15 and a larger one is capped at 16, which keeps
    // the sample shifts in ResolveChannel between 1 right and 14 left.
    if (header.Res <= 0)
        header.Res = 15;
    header.Res = std::min(header.Res, 16);
}

} // namespace

// The header is reset first, so after a failure it holds defaults with Form None and nothing from
// an earlier file.
bool ParseAsciiHeader(std::span<const std::uint8_t> bytes, TAsciiHeader& header)
{
    header = TAsciiHeader{};
    // Parsing is limited to the first kHeaderReadBytes, however much the caller passes.
    bytes = bytes.first(std::min<std::size_t>(bytes.size(), kHeaderReadBytes));
    header.Form = DetectHeaderForm(bytes);
    if (header.Form == THeaderForm::None)
        return false;
    ReadKeyLines(bytes, header);
    return true;
}

// Shares the key loop with the other text header but has its own signature, default resolution and
// check of the sample coding.
bool ParseSphereHeader(std::span<const std::uint8_t> bytes, TAsciiHeader& header)
{
    header = TAsciiHeader{};
    bytes = bytes.first(std::min<std::size_t>(bytes.size(), kHeaderReadBytes));
    if (!StartsWith(bytes, kSphereSignature))
        return false;
    header.Form = THeaderForm::Sphere;
    // Without `sample_sig_bits` the 16-bit words use all their bits.
    header.Res = 16;
    ReadKeyLines(bytes, header);
    // u-law, 8-bit or shorten-packed samples are no 16-bit words.
    if ((header.SampleNBytes != 0 && header.SampleNBytes != 2) ||
        (!header.SampleCoding.empty() && header.SampleCoding != "pcm")) {
        // Clearing the form makes ResolveChannel refuse this header as well. A byte count of 0 or
        // an empty coding means the file did not say, and passes.
        header.Form = THeaderForm::None;
        return false;
    }
    return true;
}

// The sample period of one channel, which is shorter than the scan period when the channel occurs
// several times per scan. Returns 0 when the channel or the period is unusable.
double ChannelPeriodMs(const TAsciiHeader& header, std::int32_t channel)
{
    const THeaderChannel* entry = UsableChannel(header, channel);
    if (entry == nullptr || header.SamplePeriodMs <= 0.0)
        return 0.0;
    // With a scan of 4 words and DChan 2 the channel is sampled twice per scan, so its period is
    // half. UsableChannel ensures DChan is between 1 and the scan length, so the quotient is at
    // least 1.
    return header.SamplePeriodMs / static_cast<double>(ScanWords(header) / entry->DChan);
}

// Turns the parsed header into what a reader needs for one channel. On false the layout holds its
// defaults.
bool ResolveChannel(const TAsciiHeader& header, std::int32_t channel, std::int64_t fileBytes,
                    TChannelLayout& layout)
{
    layout = TChannelLayout{};
    // A stand-alone header has no samples behind it, and compressed data cannot be addressed by a
    // stride, so both are refused.
    if ((header.Form != THeaderForm::Wave && header.Form != THeaderForm::Sphere) ||
        header.NFrameCompress != 0)
        return false;
    const THeaderChannel* entry = UsableChannel(header, channel);
    if (entry == nullptr || fileBytes < 0)
        return false;
    // An odd header size is rounded up to the next even byte, 1025 to 1026.
    const std::int64_t headerBytes = header.HeaderBytes + (header.HeaderBytes & 1);
    if (header.HeaderBytes < 0 || headerBytes > fileBytes)
        return false;
    // OChan counts from 1. With a header of 1024 bytes, channel 2 of 2 starts at byte 1026 and
    // then takes every second word.
    const std::int64_t skipWords = entry->OChan - 1;
    layout.DataStart = headerBytes + 2 * skipWords;
    layout.StrideWords = entry->DChan;
    // What the file holds decides the count: a recorder that died leaves a shorter file than
    // its header announced.
    const std::int64_t dataWords = (fileBytes - headerBytes) / 2;
    const std::int64_t channelWords = dataWords - skipWords;
    // Counts the words this channel really has, including one in an incomplete last frame. With 7
    // data words and 2 channels, channel 2 skips one word and gets (6 - 1) / 2 + 1 = 3 samples.
    const std::int64_t held = channelWords > 0 ? (channelWords - 1) / entry->DChan + 1 : 0;
    // Without `NSAMP=` only whole frames count, so in the same example channel 1 gets 7 / 2 = 3
    // samples as well, although a fourth word exists.
    std::int64_t count = header.NSamp > 0 ? header.NSamp : dataWords / entry->DChan;
    count = std::min({count, held, static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max())});
    layout.Count = static_cast<std::int32_t>(std::max<std::int64_t>(count, 0));
    // Brings samples to 15 bits: 16-bit data is shifted right by 1, 12-bit data left by 3.
    layout.RightShift = header.Res > 15 ? header.Res - 15 : 0;
    layout.LeftShift = header.Res < 15 ? 15 - header.Res : 0;
    layout.BigEndian = header.BigEndian;
    layout.SamplePeriodMs = ChannelPeriodMs(header, channel);
    layout.StartMs = header.StartMs;
    layout.StopMs = header.StopMs;
    // A stop time not after the start is treated as missing and derived from the count: 11 samples
    // of 0.1 ms from 5 ms stop at 6 ms.
    if (layout.StopMs <= layout.StartMs && layout.SamplePeriodMs > 0.0)
        layout.StopMs = (static_cast<double>(layout.Count) - 1.0) * layout.SamplePeriodMs + layout.StartMs;
    layout.Range = entry->Range;
    layout.Offset = entry->Offset;
    layout.Units = entry->Units;
    layout.Name = entry->Name;
    layout.Preset = header.Preset;
    return true;
}

// Returns how many channels from firstChannel on were placed in the block, 0 when none fit. The
// caller puts the remaining ones into the file that the link names.
std::int32_t BuildWaveHeader(const THeaderWriteGroup& group, std::int32_t firstChannel,
                             std::string_view linkExt, bool moreFollow, std::vector<std::uint8_t>& block,
                             std::int64_t fixedBytes)
{
    block.clear();
    const std::int32_t total = static_cast<std::int32_t>(
        std::min<std::size_t>(group.Channels.size(), std::numeric_limits<std::int32_t>::max()));
    if (firstChannel < 0 || firstChannel >= total)
        return 0;
    const std::int32_t available = total - firstChannel;
    // Most channels first: the block grows before the group is split.
    for (std::int32_t count = available; count >= 1; --count) {
        // The link is needed when the caller has more files to come or when this block leaves
        // channels over. Without a link text such a split could not be followed, so that count is
        // skipped.
        const bool linked = moreFollow || count < available;
        const std::string_view link = linked ? linkExt : std::string_view{};
        if (linked && link.empty())
            continue;
        // Sizes grow in steps of the default block. If 5 channels do not fit even the largest
        // size, 4 are tried from the smallest size again, now with a link.
        for (std::int64_t bytes = kDefaultHeaderBytes; bytes <= kMaxWrittenHeaderBytes;
             bytes += kDefaultHeaderBytes) {
            // A positive fixedBytes admits that one size, for a caller whose header space is
            // already settled.
            if (fixedBytes > 0 && bytes != fixedBytes)
                continue;
            const std::vector<std::string> entries = WaveEntries(group, firstChannel, count, bytes, link);
            if (!EntriesFit(entries, bytes))
                continue;
            PackBlock(entries, bytes, block);
            return count;
        }
    }
    return 0;
}

// Writes the first channel of the group and ignores others. The block has one fixed size, so
// entries that do not fit give false and an empty block; there is no larger size to try.
bool BuildCompressedHeader(const THeaderWriteGroup& group, std::string_view linkExt,
                           const THeaderCompression& compression, std::vector<std::uint8_t>& block)
{
    block.clear();
    if (group.Channels.empty())
        return false;
    const THeaderWriteChannel& channel = group.Channels.front();
    std::vector<std::string> entries;
    entries.emplace_back(kWaveSignature);
    AddEntry(entries, "HDR=", FormatInt(kCompressedHeaderBytes));
    AddEntry(entries, "RES=", FormatInt(compression.Res));
    AddEntry(entries, "NSAMP=", FormatInt(group.SampleCount));
    AddTimeEntries(entries, group, linkExt);
    AddChannelEntries(entries, channel);
    // A non-zero value here marks the file as compressed to the parser: ResolveChannel then
    // refuses to treat the data as plain words.
    AddEntry(entries, "nframe_compress=", FormatInt(compression.Group));
    AddEntry(entries, "ncoef=", FormatInt(compression.Order));
    AddEntry(entries, "nblock=", FormatInt(compression.Block));
    AddEntry(entries, "alpha=", FormatReal(compression.Alpha, 0, 6));
    AddEntry(entries, "log2_area_scale=", FormatInt(compression.Log2AreaScale));
    if (!EntriesFit(entries, kCompressedHeaderBytes))
        return false;
    PackBlock(entries, kCompressedHeaderBytes, block);
    return true;
}

// Gives the lines of a stand-alone header without line ends; the caller adds those. It describes
// calibration and has no sample count or times.
std::vector<std::string> BuildHeaderText(const THeaderWriteGroup& group)
{
    std::vector<std::string> lines;
    lines.emplace_back(kHeaderTextSignature);
    const std::size_t count = group.Channels.size();
    AddEntry(lines, "NCHAN=", FormatInt(static_cast<std::int64_t>(count)));
    AddEntry(lines, "RES=", FormatInt(group.Log2Range));
    AddEntry(lines, "sample_ms=", FormatReal(group.SamplePeriodMs, 0, 6));
    for (std::size_t i = 0; i < count; ++i) {
        const THeaderWriteChannel& channel = group.Channels[i];
        if (count > 1)
            AddEntry(lines, "CH=", FormatInt(static_cast<std::int64_t>(i + 1)));
        AddEntry(lines, "units_name=", channel.Units);
        AddEntry(lines, "range=", FormatReal(channel.Range, 0, 6));
        // Written even when it is 0, so that a channel does not inherit the offset of the block
        // before it when the text is parsed.
        AddEntry(lines, "offset=", FormatReal(channel.Offset, 0, 6));
    }
    return lines;
}

// Accepts a dot followed by at least one character, with no path separator, zero byte or double
// dot: ".wav.2" passes, "." and ".a/b" do not.
bool IsSafeExtension(std::string_view text)
{
    // The explicit length 3 is needed because a plain C string would end before the zero byte,
    // which would then not be searched for.
    return text.size() >= 2 && text.front() == '.' &&
           text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

} // namespace vk27
