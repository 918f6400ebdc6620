/*
 * Recognises wave files of other systems by their first bytes and works out where one requested
 * channel's samples lie. ReadForeignHeader picks a reader by signature, or tries the unsigned
 * layouts in turn until one accepts, and the reader fills the format, channel count, resolution
 * and TChannelLayout of a TForeignHeader. Most readers work from the bytes already in memory,
 * while the two chunked formats walk the stream chunk by chunk. A reader that returns true has
 * recognised the file, which says nothing about the channel: HasChannel tells that separately. No
 * samples are decoded here; the layout only carries position, stride, shifts and coding for
 * whoever reads them.
 */
#include "wavefile/WFileIn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace vk27 {
namespace {

// Held as 64 bits so that counts are compared and clamped before they are narrowed to the 32-bit
// TChannelLayout::Count.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// The field readers do no bounds check of their own: the caller must have established that b
// reaches past the field, which each layout does by testing its header size first.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The two's-complement view of the same bits, so FF FF reads as -1; the layouts rely on it to
// reject or interpret negative fields.
std::int16_t I16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int16_t>(U16(b, at));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A stored count of 2^31 or more comes out negative, so a test such as samples <= 0 rejects it as
// well as zero.
std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(U32(b, at));
}

// The bits are assembled as an integer first and then copied, which keeps the file's little-endian
// order independent of the host and avoids an unaligned or aliased access.
float F32(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint32_t bits = U32(b, at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The low 32-bit word comes first in the file, then the high one.
double F64(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint64_t bits =
        static_cast<std::uint64_t>(U32(b, at)) | static_cast<std::uint64_t>(U32(b, at + 4)) << 32;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Big-endian counterpart of I32, used for the fields of layout C.
std::int32_t B32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) << 24 |
                                     static_cast<std::uint32_t>(b[at + 1]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3]);
}

/// Where the fields of each layout stand: byte offsets from the start of the file, of a chunk's
/// data or of a record, as each layout counts them.
namespace iff {
constexpr std::uint64_t kFileHeadBytes = 12; ///< "RIFF" or "FORM", length, form type
constexpr std::uint64_t kChunkHeadBytes = 8; ///< identifier, length
constexpr std::uint64_t kChunkLength = 4;
} // namespace iff

/// The "fmt " chunk of a RIFF file.
namespace riff_fmt {
constexpr std::size_t kTag = 0;
constexpr std::size_t kChannels = 2;
constexpr std::size_t kRate = 4;
constexpr std::size_t kBlockAlign = 12;
constexpr std::size_t kBitsPerSample = 14;
constexpr std::int64_t kBytes = 16;
constexpr std::uint16_t kPcm = 1;
} // namespace riff_fmt

/// The Kay header chunk: HEDR, or HDR8 with the peaks of eight channels.
namespace kay {
constexpr std::size_t kRateHz = 20;
constexpr std::size_t kSamples = 24;
constexpr std::size_t kPeakA = 28;
constexpr std::size_t kPeakB = 30;
/// HDR8: the peak of channel c (1 ... 8) at kPeaks + 2 (c - 1).
constexpr std::size_t kPeaks = 28;
constexpr std::int64_t kHedrBytes = 32;
// The eight 16-bit peaks start at byte 28, so 28 + 2 * 8 = 44 bytes take in the last one.
constexpr std::int64_t kHdr8Bytes = 44;
constexpr std::int32_t kMaxChannels = 8;
} // namespace kay

namespace csre {
// Comparing seven bytes includes the terminating NUL, so a longer word that merely starts with the
// same six letters does not match.
constexpr std::size_t kSignatureBytes = 7; ///< "CSRE40" and NUL
constexpr std::size_t kSamples = 8;
constexpr std::size_t kBits = 18;
constexpr std::size_t kCoding = 20; ///< 0: two's complement, 1: offset binary
constexpr std::size_t kRateKHz = 22;
constexpr std::int64_t kHeaderBytes = 512;
} // namespace csre

namespace layout_a {
constexpr std::size_t kMark = 0; ///< -1
constexpr std::size_t kBlocks = 2;
constexpr std::size_t kScale = 4; ///< 64-bit float: range = -16 x scale / 2^(16 - RES)
constexpr std::size_t kUnitsLength = 12;
constexpr std::size_t kUnits = 13;
constexpr std::size_t kBlockSamples = 18;
constexpr std::size_t kPeriodMs = 20; ///< 64-bit float
constexpr std::int64_t kHeaderBytes = 28;
// Five characters from offset 13 end just before the block sample count at offset 18; a greater
// length byte marks the file as some other format.
constexpr std::uint8_t kMaxUnits = 5;
constexpr std::int64_t kFileUnit = 1024; ///< the file size is a multiple of it
} // namespace layout_a

namespace layout_b {
constexpr std::size_t kMark = 0; ///< 6
constexpr std::size_t kChannels = 4;
constexpr std::size_t kInterval = 6; ///< in quarters of a microsecond
constexpr std::size_t kWords = 8;
constexpr std::int64_t kHeaderBytes = 12;
constexpr double kIntervalsPerMs = 4000.0;
} // namespace layout_b

/// Big-endian 32-bit fields of the head and of each channel record.
namespace layout_c {
constexpr std::size_t kMagic = 0;
constexpr std::uint32_t kMagicValue = 0x3C6AA659u;
constexpr std::size_t kTick = 12; ///< microseconds per tick
constexpr std::size_t kStartTicks = 16;
constexpr std::size_t kRecords = 24;
constexpr std::size_t kHeaderLength = 28; ///< the bytes before the first block
constexpr std::int64_t kHeadBytes = 36;
constexpr std::int64_t kRecordBytes = 116;
constexpr std::size_t kRecordName = 0;
constexpr std::size_t kRecordNameBytes = 20;
constexpr std::size_t kRecordStartTicks = 24;
constexpr std::size_t kRecordPeriodTicks = 28;
constexpr std::size_t kRecordBlockBytes = 32;
constexpr std::int64_t kBlockHeadBytes = 8; ///< sample count, then reserved
} // namespace layout_c

namespace layout_d {
constexpr std::size_t kWordsHigh = 10; ///< total words = high x 256 + low
constexpr std::size_t kWordsLow = 22;
constexpr std::size_t kChannels = 116;
constexpr std::size_t kRateExponent = 120;
constexpr std::size_t kRateMantissa = 122;
constexpr std::size_t kMark = 124;
constexpr std::uint16_t kMarks[] = {0x8EB8, 0x8300};
constexpr std::int64_t kHeaderBytes = 512;
} // namespace layout_d

namespace layout_e {
constexpr std::size_t kRate = 0;
constexpr std::size_t kSamples = 4;
constexpr std::size_t kMagic = 16;
constexpr std::uint32_t kMagicValue = 0xABCDu;
constexpr std::int64_t kHeaderBytes = 20;
} // namespace layout_e

// Checks the size itself, so it may be asked about a head too short to hold the tag and then
// answers false.
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag)
{
    return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// NaN and infinity fail too, so a rate or period that passes can be divided by or multiplied
// without spoiling the times derived from it.
bool FinitePositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

/// Exactly count bytes at position of the stream; false at the end of the file.
bool ReadAt(TByteStream& stream, std::uint64_t position, std::uint8_t* out, std::int64_t count)
{
    // Chunk positions are unsigned 64-bit; one above the signed maximum would turn negative in the
    // cast, so it is refused before the seek.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        !stream.Seek(static_cast<std::int64_t>(position)))
        return false;
    // A short read counts as failure, so callers never interpret a partly filled buffer.
    std::int64_t got = 0;
    stream.Read(out, count, got);
    return got == count;
}

/// Interleaved samples from dataStart: channel's layout with count frames declared (clamped
/// to the frames the file holds).
void Interleaved(TForeignHeader& out, std::int32_t channel, std::int64_t fileBytes, std::int64_t dataStart,
                 std::int64_t declaredFrames, std::int32_t sampleBytes, double periodMs)
{
    // NChan and Res must be set in out before this call: the channel test, the frame size and the
    // shifts all come from them. NChan must also be positive, since the frame size becomes a
    // divisor.
    out.HasChannel = channel >= 1 && channel <= out.NChan;
    if (!out.HasChannel)
        return;
    TChannelLayout& layout = out.Layout;
    layout.Units = "Volts";
    const std::int64_t frameBytes = static_cast<std::int64_t>(sampleBytes) * out.NChan;
    // Only whole frames count: with two 16-bit channels a frame is 4 bytes, so 1003 bytes after
    // the header hold 250 frames and the last 3 bytes are ignored. A header that reaches the end
    // of the file gives 0.
    const std::int64_t held = fileBytes > dataStart ? (fileBytes - dataStart) / frameBytes : 0;
    layout.Count =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(declaredFrames, held), 0, kMaxCount));
    // Channels alternate sample by sample, so channel 2 of a 16-bit file starts 2 bytes after
    // dataStart.
    layout.DataStart = dataStart + static_cast<std::int64_t>(channel - 1) * sampleBytes;
    layout.StrideWords = out.NChan;
    layout.SampleBytes = sampleBytes;
    // Brings the samples to the model's 15 bits: Res 16 shifts right by 1, Res 12 shifts left by
    // 3, and Res 15 needs neither.
    layout.RightShift = out.Res > 15 ? out.Res - 15 : 0;
    layout.LeftShift = out.Res < 15 ? 15 - out.Res : 0;
    layout.SamplePeriodMs = periodMs;
    // The stop time is that of the last sample, not the end of its period: 1000 samples at 0.1 ms
    // from 0 stop at 99.9 ms. Without a period the layout keeps its default.
    if (periodMs > 0.0)
        layout.StopMs = (static_cast<double>(layout.Count) - 1.0) * periodMs + layout.StartMs;
}

bool ReadSphere(std::span<const std::uint8_t> head, std::int64_t fileBytes, std::int32_t channel,
                TForeignHeader& out)
{
    TAsciiHeader header;
    // This also fails for samples that are not 16-bit PCM, so such a file stays unrecognised
    // instead of being read as noise.
    if (!ParseSphereHeader(head, header))
        return false;
    out.Format = TWaveFormat::Sphere;
    // Parsed header values are unchecked, so a negative channel count is raised to 0 here.
    out.NChan = std::max(header.NChan, 0);
    out.Res = header.Res;
    // A channel that cannot be resolved still leaves the file recognised, with its format and
    // channel count reported.
    out.HasChannel = ResolveChannel(header, channel, fileBytes, out.Layout);
    return true;
}

/// One RIFF chunk head.
struct TChunk {
    // Start and Length are taken from the chunk head as they stand; the data may run past the end
    // of the file, so users of Length must clamp it.
    std::uint64_t Start = 0; ///< of its data
    std::uint64_t Length = 0;
    char Id[4] = {};
};

/// The chunk at position, or false at the end of the file.
bool ChunkAt(TByteStream& stream, std::uint64_t position, std::uint64_t fileBytes, TChunk& chunk)
{
    std::uint8_t bytes[iff::kChunkHeadBytes] = {};
    // The whole 8-byte head must lie inside the file, which ends the walk at the last chunk or at
    // a few stray bytes after it. On success Start is therefore at most the file size.
    if (position + iff::kChunkHeadBytes > fileBytes || !ReadAt(stream, position, bytes, iff::kChunkHeadBytes))
        return false;
    std::memcpy(chunk.Id, bytes, 4);
    chunk.Length = U32(bytes, iff::kChunkLength);
    chunk.Start = position + iff::kChunkHeadBytes;
    return true;
}

/// The position after chunk: its length rounded up to even. Always beyond the chunk head,
/// so the walk moves forward; 64-bit, so a length near 4 GiB cannot wrap it.
std::uint64_t AfterChunk(const TChunk& chunk)
{
    // A chunk whose data starts at 20 with length 5 is followed by one at 26, the odd length being
    // padded by one byte.
    return chunk.Start + chunk.Length + (chunk.Length & 1);
}

// Accepts only plain PCM in one or two bytes per sample. Two walks are made: one to the format
// chunk, then one onward from it to the sample chunk, so a sample chunk that stands before the
// format chunk is not found.
bool ReadRiff(std::int64_t fileBytes, TByteStream& stream, std::int32_t channel, TForeignHeader& out)
{
    const auto size = static_cast<std::uint64_t>(fileBytes);
    TChunk chunk;
    std::uint64_t position = iff::kFileHeadBytes;
    bool found = false;
    std::uint8_t fmt[riff_fmt::kBytes] = {};
    while (ChunkAt(stream, position, size, chunk)) {
        // Moved on before the chunk is examined, so that after the break the second walk starts
        // behind the format chunk.
        position = AfterChunk(chunk);
        // A format chunk shorter than the 16 bytes read here is passed over and the search goes
        // on.
        if (std::memcmp(chunk.Id, "fmt ", 4) == 0 && chunk.Length >= riff_fmt::kBytes) {
            found = ReadAt(stream, chunk.Start, fmt, riff_fmt::kBytes);
            break;
        }
    }
    if (!found)
        return false;
    const std::span<const std::uint8_t> f(fmt);
    const std::uint16_t tag = U16(f, riff_fmt::kTag);
    const std::int32_t channels = U16(f, riff_fmt::kChannels);
    const std::uint32_t rate = U32(f, riff_fmt::kRate);
    const std::int32_t align = U16(f, riff_fmt::kBlockAlign);
    const std::int32_t bits = U16(f, riff_fmt::kBitsPerSample);
    // The block alignment decides how samples are stored and the bit count must fit it: 16-bit
    // stereo has alignment 4 and passes as words, while 24-bit stereo has alignment 6 and is
    // neither form, so the file is declined.
    const bool words = align == 2 * channels && bits <= 16;
    const bool bytes = align == channels && bits <= 8;
    // Zero channels or a zero rate are refused here because the alignment and the rate are
    // divisors further on.
    if (tag != riff_fmt::kPcm || channels <= 0 || bits <= 0 || rate == 0 || !(words || bytes))
        return false;
    while (ChunkAt(stream, position, size, chunk)) {
        if (std::memcmp(chunk.Id, "data", 4) == 0) {
            out.Format = TWaveFormat::Riff;
            out.NChan = channels;
            // Fixed at 16 whatever the bit count: bytes are widened to 16 bits as (b - 128) * 256,
            // and RIFF words hold narrower samples left-justified. Both therefore need the same
            // right shift by 1.
            out.Res = 16;
            // A writer to a pipe cannot go back to fill in the length (0xFFFFFFFF): what the
            // file holds decides.
            const auto declared = static_cast<std::int64_t>(chunk.Length / static_cast<std::uint64_t>(align));
            // The chunk length gives the declared frames, and Interleaved cuts them to those the
            // file holds.
            Interleaved(out, channel, fileBytes, static_cast<std::int64_t>(chunk.Start), declared,
                        bytes ? 1 : 2, 1000.0 / static_cast<double>(rate));
            out.Layout.Coding = bytes ? TSampleCoding::UnsignedByte : TSampleCoding::Word16;
            return true;
        }
        position = AfterChunk(chunk);
    }
    return false;
}

/// The Kay channel (1..8) that a chunk holds alone; 0 for any other chunk.
std::int32_t KayChannelOf(const char* id)
{
    // The index sets the channel, and the digit in a name is one less than it: SD_2 holds channel
    // 3 and SD_7 channel 8.
    static const char* const kIds[kay::kMaxChannels] = {"SDA_", "SD_B", "SD_2", "SD_3",
                                                        "SD_4", "SD_5", "SD_6", "SD_7"};
    for (std::int32_t i = 0; i < kay::kMaxChannels; ++i)
        if (std::memcmp(id, kIds[i], 4) == 0)
            return i + 1;
    return 0;
}

// Walks to the header chunk for rate, count and the channels present, then collects the runs of
// the wanted channel from the chunks after it. A channel may be spread over several chunks, which
// is why the layout gets Segments.
bool ReadKay(std::int64_t fileBytes, TByteStream& stream, std::int32_t channel, TForeignHeader& out)
{
    const auto size = static_cast<std::uint64_t>(fileBytes);
    TChunk chunk;
    std::uint64_t position = iff::kFileHeadBytes;
    std::uint8_t head[kay::kHdr8Bytes] = {};
    bool eight = false;
    bool found = false;
    // Chunks before the header chunk are skipped, odd lengths padded to even as in every IFF
    // file: common tools put an odd NOTE chunk first.
    while (ChunkAt(stream, position, size, chunk)) {
        position = AfterChunk(chunk);
        eight = std::memcmp(chunk.Id, "HDR8", 4) == 0;
        if (eight || std::memcmp(chunk.Id, "HEDR", 4) == 0) {
            // A HEDR chunk fills only the first 32 bytes of head; the peaks beyond them are looked
            // at only for HDR8.
            found = ReadAt(stream, chunk.Start, head, eight ? kay::kHdr8Bytes : kay::kHedrBytes);
            break;
        }
    }
    if (!found)
        return false;
    const std::span<const std::uint8_t> h(head);
    const std::int32_t rateHz = I32(h, kay::kRateHz);
    const std::int32_t declared = I32(h, kay::kSamples);
    if (rateHz <= 0)
        return false;
    out.Format = TWaveFormat::Kay;
    out.Res = 16;
    bool present = false;
    // A negative peak marks a channel the file does not hold; c is 1-based.
    const auto peak = [&](std::int32_t c) {
        return I16(h, kay::kPeaks + 2 * static_cast<std::size_t>(c - 1));
    };
    if (eight) {
        // NChan becomes the highest channel present, not the number of them: with peaks for
        // channels 1 and 3 only it is 3, and asking for channel 2 finds nothing.
        for (std::int32_t c = 1; c <= kay::kMaxChannels; ++c)
            if (peak(c) >= 0)
                out.NChan = c;
        present = channel >= 1 && channel <= kay::kMaxChannels && peak(channel) >= 0;
    } else {
        const bool a = I16(h, kay::kPeakA) >= 0;
        const bool b = I16(h, kay::kPeakB) >= 0;
        // Channel 2 alone also gives NChan 2, so channel 1 is then within the count yet not
        // present.
        out.NChan = b ? 2 : 1;
        present = (channel == 1 && a) || (channel == 2 && b);
    }
    // The file is recognised even though it lacks this channel, so the reader stops without trying
    // anything else.
    if (!present)
        return true;
    TChannelLayout& layout = out.Layout;
    layout.Units = "Volts";
    layout.SampleBytes = 2;
    layout.RightShift = 1;
    layout.SamplePeriodMs = 1000.0 / rateHz;
    std::int64_t total = 0;
    // Runs are few in a real file; one of tiny hostile chunks ends its list here.
    constexpr std::size_t kMaxRuns = 1 << 16;
    while (layout.Segments.size() < kMaxRuns && ChunkAt(stream, position, size, chunk)) {
        position = AfterChunk(chunk);
        // A chunk that claims more than the file holds is cut at the end of the file. The
        // subtraction cannot wrap, because ChunkAt has made sure that Start does not exceed size.
        const std::uint64_t held = std::min<std::uint64_t>(chunk.Length, size - chunk.Start);
        TDataSegment segment;
        // A chunk of a single channel holds its samples back to back, 2 bytes each.
        if (KayChannelOf(chunk.Id) == channel) {
            segment = {static_cast<std::int64_t>(chunk.Start), 1,
                       static_cast<std::int32_t>(std::min<std::uint64_t>(held / 2, kMaxCount))};
        } else if (std::memcmp(chunk.Id, "SDAB", 4) == 0 && channel <= 2) {
            // SDAB interleaves channels 1 and 2, so channel 2 starts one word later and each takes
            // every second word: 4000 bytes give 1000 samples per channel.
            segment = {static_cast<std::int64_t>(chunk.Start) + 2 * (channel - 1), 2,
                       static_cast<std::int32_t>(std::min<std::uint64_t>(held / 4, kMaxCount))};
        }
        // Caps the run so that the sum over all runs stays within a 32-bit count. Chunks of other
        // kinds leave an empty segment, which is dropped below together with empty runs.
        segment.Count = static_cast<std::int32_t>(std::min<std::int64_t>(segment.Count, kMaxCount - total));
        if (segment.Count <= 0)
            continue;
        total += segment.Count;
        layout.Segments.push_back(segment);
    }
    // A header that promises more than the chunks hold gives what they hold.
    layout.Count = static_cast<std::int32_t>(declared > 0 ? std::min<std::int64_t>(declared, total) : total);
    // DataStart and StrideWords must describe the run being read, so they begin with the first.
    // The runs are not shortened when the header declares fewer samples; Count is what limits the
    // channel then.
    if (!layout.Segments.empty()) {
        layout.DataStart = layout.Segments.front().Start;
        layout.StrideWords = layout.Segments.front().StrideWords;
    }
    layout.StopMs = (static_cast<double>(layout.Count) - 1.0) * layout.SamplePeriodMs;
    out.HasChannel = true;
    return true;
}

bool ReadCsre(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
              TForeignHeader& out)
{
    if (b.size() < static_cast<std::size_t>(csre::kHeaderBytes) ||
        std::memcmp(b.data(), "CSRE40", csre::kSignatureBytes) != 0)
        return false;
    // The count is only a claim here; Interleaved limits it to what follows the 512-byte header.
    const std::int32_t samples = I32(b, csre::kSamples);
    const std::int32_t bits = I16(b, csre::kBits);
    const std::int32_t coding = I16(b, csre::kCoding);
    const double rateKHz = F32(b, csre::kRateKHz);
    if (samples <= 0 || bits < 1 || bits > 16 || (coding != 0 && coding != 1) || !FinitePositive(rateKHz))
        return false;
    // The rate is in kHz, so its reciprocal is already in milliseconds: 10 kHz gives 0.1 ms.
    const double periodMs = 1.0 / rateKHz;
    if (!FinitePositive(periodMs))
        return false;
    out.Format = TWaveFormat::Csre;
    out.NChan = 1;
    out.Res = bits;
    Interleaved(out, channel, fileBytes, csre::kHeaderBytes, samples, 2, periodMs);
    // Offset-binary samples are centred on 2^(bits - 1), for 12 bits 2048, so the reader needs the
    // bit count as well as the coding.
    if (coding == 1) {
        out.Layout.Coding = TSampleCoding::OffsetBinary;
        out.Layout.CodingBits = bits;
    }
    return true;
}

bool ReadLayoutA(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    using namespace layout_a;
    // No text signature exists for this layout, so several weak signs must agree: the mark, a file
    // size in whole 1024-byte units and a plausible length of the units text.
    if (b.size() < static_cast<std::size_t>(kHeaderBytes) || I16(b, kMark) != -1 ||
        fileBytes % kFileUnit != 0 || b[kUnitsLength] > kMaxUnits)
        return false;
    // Both factors are unsigned 16-bit, and their product is formed in 64 bits so that it cannot
    // overflow.
    const std::int64_t n = static_cast<std::int64_t>(U16(b, kBlocks)) * U16(b, kBlockSamples);
    // The samples must end within the last 1024 bytes of the file: 10 blocks of 100 samples need
    // 2000 + 28 = 2028 bytes, which fits a file of 2048 bytes but not one of 3072.
    if (n <= 0 || 2 * n + kHeaderBytes > fileBytes || fileBytes >= 2 * n + kHeaderBytes + kFileUnit)
        return false;
    // Res is written before the last checks, so a rejection can leave it behind. The readers tried
    // after this one set their own Res when they accept, and an unknown file returns a fresh
    // header.
    out.Res = 15;
    // With Res 15 the divisor is 2, so a stored scale of -1.25 gives a range of 10. The scale has
    // to be negative, since a range that is not positive rejects the file.
    const double range = -16.0 * F64(b, kScale) / std::ldexp(1.0, 16 - out.Res);
    const double periodMs = F64(b, kPeriodMs);
    if (!FinitePositive(range) || !FinitePositive(periodMs))
        return false;
    out.Format = TWaveFormat::LayoutA;
    out.NChan = 1;
    Interleaved(out, channel, fileBytes, kHeaderBytes, n, 2, periodMs);
    out.Layout.Range = range;
    // The stored length bounds the text, and a NUL inside it ends the units earlier.
    std::string units(reinterpret_cast<const char*>(b.data()) + kUnits, b[kUnitsLength]);
    units.resize(std::strlen(units.c_str()));
    out.Layout.Units = units;
    return true;
}

bool ReadLayoutB(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    using namespace layout_b;
    if (b.size() < static_cast<std::size_t>(kHeaderBytes) || I16(b, kMark) != 6)
        return false;
    const std::int32_t channels = I16(b, kChannels);
    const std::int32_t interval = I16(b, kInterval);
    const std::int64_t words = U32(b, kWords);
    // The word count must equal what follows the header, which is the main evidence beside the
    // small mark value. The division tolerates one odd byte at the end.
    if (channels <= 0 || interval <= 0 || words != (fileBytes - kHeaderBytes) / 2)
        return false;
    out.Format = TWaveFormat::LayoutB;
    out.NChan = channels;
    out.Res = 16;
    // An incomplete last scan is dropped by the integer division. An interval of 400 quarter
    // microseconds gives 400 / 4000 = 0.1 ms.
    Interleaved(out, channel, fileBytes, kHeaderBytes, words / channels, 2, interval / kIntervalsPerMs);
    return true;
}

/// A channel record's 20-byte name without its blanks and NULs.
std::string RecordName(std::span<const std::uint8_t> b, std::size_t at)
{
    std::string name;
    for (std::size_t i = 0; i < layout_c::kRecordNameBytes; ++i)
        if (b[at + i] != ' ' && b[at + i] != 0)
            name.push_back(static_cast<char>(b[at + i]));
    return name;
}

bool ReadLayoutC(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    using namespace layout_c;
    constexpr std::string_view kPattern = "acoustic*";
    if (b.size() < kHeadBytes || static_cast<std::uint32_t>(B32(b, kMagic)) != kMagicValue)
        return false;
    const std::int64_t records = B32(b, kRecords);
    const std::int64_t headerBytes = B32(b, kHeaderLength);
    // The header length must match the record count exactly: two records need 36 + 2 * 116 = 268
    // bytes.
    if (records < 0 || headerBytes != kHeadBytes + kRecordBytes * records)
        return false;
    out.Format = TWaveFormat::LayoutC;
    out.NChan = 1;
    out.Res = 16;
    const double tick = B32(b, kTick);
    // Ticks times microseconds per tick, divided by 1000, gives milliseconds; the chosen record
    // adds its own start to this below.
    double startMs = tick * B32(b, kStartTicks) / 1000.0;
    // Only the records inside the bytes read can be searched.
    const std::int64_t held =
        std::min<std::int64_t>(records, (static_cast<std::int64_t>(b.size()) - kHeadBytes) / kRecordBytes);
    // The final star of the pattern stands for any ending, so only the text before it is compared.
    const std::string_view prefix = kPattern.substr(0, kPattern.size() - 1);
    std::int64_t chosen = -1;
    // The first matching record wins. At most 35 records can be searched, because a head of 4096
    // bytes holds (4096 - 36) / 116 of them.
    for (std::int64_t r = 0; r < held && chosen < 0; ++r) {
        // Blanks are removed before the comparison, so padding or spaces inside a stored name do
        // not prevent a match.
        const std::string name =
            RecordName(b, static_cast<std::size_t>(kHeadBytes + r * kRecordBytes) + kRecordName);
        if (name.size() >= prefix.size() && std::string_view(name).substr(0, prefix.size()) == prefix)
            chosen = r;
    }
    // The file offers one channel at most, the chosen record, whatever number of records it has.
    if (chosen < 0 || channel != 1)
        return true;
    const auto at = static_cast<std::size_t>(kHeadBytes + chosen * kRecordBytes);
    const double periodMs = B32(b, at + kRecordPeriodTicks) * tick / 1000.0;
    startMs += B32(b, at + kRecordStartTicks) * tick / 1000.0;
    // Rounded down to whole 16-bit words, so 1025 becomes 1024.
    const std::int64_t blockBytes = static_cast<std::int64_t>(B32(b, at + kRecordBlockBytes) / 2) * 2;
    // A block must hold its head: a block size of 0 would never move on.
    if (blockBytes <= kBlockHeadBytes)
        return true;
    TChannelLayout& layout = out.Layout;
    layout.Units = "Volts";
    layout.BigEndian = true;
    layout.RightShift = 1;
    // This is the head of the first block, not a sample; the reader must step over each block's 8
    // head bytes.
    layout.DataStart = headerBytes;
    layout.BlockBytes = blockBytes;
    // A period that is zero or negative is stored as 0, meaning no period, and then no stop time
    // is worked out.
    layout.SamplePeriodMs = std::isfinite(periodMs) && periodMs > 0.0 ? periodMs : 0.0;
    layout.StartMs = std::isfinite(startMs) ? startMs : 0.0;
    // The blocks say their counts only as they are read: the most they can hold stands until then.
    const std::int64_t blocks = fileBytes > headerBytes ? (fileBytes - headerBytes) / blockBytes : 0;
    layout.Count =
        static_cast<std::int32_t>(std::min(blocks * ((blockBytes - kBlockHeadBytes) / 2), kMaxCount));
    // Built on the upper bound of the count, so the real last sample may come earlier than this
    // stop time. Ten blocks of 1024 bytes are taken as 10 * 508 = 5080 samples.
    if (layout.SamplePeriodMs > 0.0)
        layout.StopMs = (static_cast<double>(layout.Count) - 1.0) * layout.SamplePeriodMs + layout.StartMs;
    out.HasChannel = true;
    return true;
}

bool ReadLayoutD(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    using namespace layout_d;
    if (b.size() < static_cast<std::size_t>(kHeaderBytes) || fileBytes % kHeaderBytes != 0)
        return false;
    const std::uint16_t mark = U16(b, kMark);
    const std::int32_t mantissa = I16(b, kRateMantissa);
    const std::int32_t exponent = I16(b, kRateExponent);
    const std::int32_t high = I16(b, kWordsHigh);
    const std::int32_t low = I16(b, kWordsLow);
    const std::int32_t channels = I16(b, kChannels);
    // Either mark will do, but the numeric fields must make sense too; a zero mantissa or channel
    // count would otherwise become a divisor.
    if ((mark != kMarks[0] && mark != kMarks[1]) || mantissa <= 0 || exponent < 0 || high <= 0 || low < 0 ||
        channels <= 0)
        return false;
    const std::int64_t n = static_cast<std::int64_t>(high) * 256 + low;
    // The words must divide evenly among the channels and end within the last 512-byte unit: 1024
    // words need 2048 + 512 = 2560 bytes, so a file of 3072 is refused.
    if (n % channels != 0 || 2 * n + kHeaderBytes > fileBytes || fileBytes >= 2 * n + 2 * kHeaderBytes)
        return false;
    // The rate is mantissa times ten to the exponent in Hz: 2 and 4 mean 20000 Hz, a period of
    // 0.05 ms.
    const double periodMs = 1000.0 / mantissa / std::pow(10.0, exponent);
    if (!FinitePositive(periodMs))
        return false;
    out.Format = TWaveFormat::LayoutD;
    out.NChan = channels;
    out.Res = 16;
    Interleaved(out, channel, fileBytes, kHeaderBytes, n / channels, 2, periodMs);
    return true;
}

bool ReadLayoutE(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    using namespace layout_e;
    if (b.size() < static_cast<std::size_t>(kHeaderBytes) || U32(b, kMagic) != kMagicValue)
        return false;
    const std::int32_t samples = I32(b, kSamples);
    const std::int32_t rate = I32(b, kRate);
    // The count is not compared with the file size here; Interleaved clamps it.
    if (samples <= 0 || rate <= 0)
        return false;
    out.Format = TWaveFormat::LayoutE;
    out.NChan = 1;
    out.Res = 16;
    Interleaved(out, channel, fileBytes, kHeaderBytes, samples, 2, 1000.0 / rate);
    // Tells the reader to add 1 to each negative word; Interleaved leaves the coding at its
    // default, so it is set after the call.
    out.Layout.Coding = TSampleCoding::OnesComplement;
    return true;
}

} // namespace

// The head serves the signature tests and the fixed layouts, while stream supplies the file size
// and the chunks that lie beyond the head.
TForeignHeader ReadForeignHeader(std::span<const std::uint8_t> head, TByteStream& stream,
                                 std::int32_t channel)
{
    TForeignHeader out;
    // The cap keeps every reader within kHeaderReadBytes even when the caller passes more.
    head = head.first(std::min<std::size_t>(head.size(), kHeaderReadBytes));
    const std::int64_t fileBytes = stream.Size();
    const std::size_t n = head.size();
    bool known = false;
    // The signature is 16 bytes long, so n > 15 is what keeps the comparison inside head. Once a
    // signature matches, its reader alone decides: a RIFF file that ReadRiff declines is not
    // offered to the layouts below. Among those the first to accept wins, so their order matters.
    if (n > 15 && std::memcmp(head.data(), kSphereSignature.data(), kSphereSignature.size()) == 0)
        known = ReadSphere(head, fileBytes, channel, out);
    else if (n > 10 && Tag(head, 0, "FORM") && Tag(head, 4, "DS16"))
        known = ReadKay(fileBytes, stream, channel, out);
    else if (n > 10 && Tag(head, 0, "RIFF") && Tag(head, 8, "WAVE"))
        known = ReadRiff(fileBytes, stream, channel, out);
    else
        known = ReadCsre(head, fileBytes, channel, out) || ReadLayoutA(head, fileBytes, channel, out) ||
                ReadLayoutB(head, fileBytes, channel, out) || ReadLayoutC(head, fileBytes, channel, out) ||
                ReadLayoutD(head, fileBytes, channel, out) || ReadLayoutE(head, fileBytes, channel, out);
    // A fresh header drops whatever a reader stored before it declined.
    if (!known)
        return TForeignHeader{};
    // Some readers set layout fields, such as the coding, after Interleaved has turned the channel
    // down; the reset keeps those from reaching the caller.
    if (!out.HasChannel)
        out.Layout = TChannelLayout{};
    return out;
}

} // namespace vk27
