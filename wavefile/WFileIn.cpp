/*
 * Recognises wave files in foreign formats from their leading bytes and turns the header into the
 * layout of one requested channel. ReadForeignHeader picks a reader by signature or, failing a
 * known one, tries the remaining readers in a fixed order. A reader returns false while the bytes
 * do not fit its format; true means the format is recognised, even if the requested channel is
 * absent, which HasChannel tells. The chunked formats walk the stream, while the others work from
 * the leading bytes and the file size alone. Most readers with a fixed data start hand over to
 * Interleaved, which needs NChan and Res set first. Sample counts are bounded by what the file can
 * hold, whatever the header declares.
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

// Counts are computed in 64 bits and clamped to this before they are narrowed to the 32-bit Count
// of a layout.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// Little-endian whatever the host's byte order. Like the other numeric readers below it does no
// bounds check, so the caller must have tested the size of b first.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Reinterprets the same two bytes as signed, so FF FF reads as -1; several readers use the sign to
// reject a header or to mark a channel as absent.
std::int16_t I16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int16_t>(U16(b, at));
}

// The bytes are widened before the shift: an unsigned char promotes to a signed int, and a top
// byte of 0x80 or more moved up by 24 would not fit one.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(U32(b, at));
}

// Builds the bit pattern as an integer first, then copies it into the float; this needs no
// alignment of b and avoids reading through a pointer of the wrong type.
float F32(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint32_t bits = U32(b, at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double F64(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint64_t bits =
        static_cast<std::uint64_t>(U32(b, at)) | static_cast<std::uint64_t>(U32(b, at + 4)) << 32;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The big-endian counterpart of I32, used by ReadLayoutC alone: 00 00 01 00 reads as 256 here and
// as 65536 there.
std::int32_t B32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) << 24 |
                                     static_cast<std::uint32_t>(b[at + 1]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3]);
}

// Checks the size itself, so it may be called on a head of any length; a head that is too short
// simply does not match.
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag)
{
    return b.size() >= at + 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// NaN, infinities, zero and negatives all fail, so a period or range that passes can be divided by
// and compared.
bool FinitePositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

/// Exactly count bytes at position of the stream; false at the end of the file.
bool ReadAt(TByteStream& stream, std::uint64_t position, std::uint8_t* out, std::int64_t count)
{
    // The unsigned position is tested before the cast, since a value above the signed maximum
    // would turn into a negative seek.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        !stream.Seek(static_cast<std::int64_t>(position)))
        return false;
    std::int64_t got = 0;
    stream.Read(out, count, got);
    // A short read counts as failure, though out may already hold part of the bytes.
    return got == count;
}

/// Interleaved samples from dataStart: channel's layout with count frames declared (clamped
/// to the frames the file holds).
void Interleaved(TForeignHeader& out, std::int32_t channel, std::int64_t fileBytes, std::int64_t dataStart,
                 std::int64_t declaredFrames, std::int32_t sampleBytes, double periodMs)
{
    // NChan and Res must be set before the call. Once this test passes NChan is at least 1, so the
    // frame size below cannot be 0.
    out.HasChannel = channel >= 1 && channel <= out.NChan;
    if (!out.HasChannel)
        return;
    TChannelLayout& layout = out.Layout;
    layout.Units = "Volts";
    const std::int64_t frameBytes = static_cast<std::int64_t>(sampleBytes) * out.NChan;
    // A partial frame at the end is dropped. With two 16-bit channels, data from byte 44 and a
    // file of 1047 bytes, 1003 / 4 gives 250 frames.
    const std::int64_t held = fileBytes > dataStart ? (fileBytes - dataStart) / frameBytes : 0;
    layout.Count =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(declaredFrames, held), 0, kMaxCount));
    // Channel 2 of that file starts at byte 46. The stride counts samples, not bytes, so it equals
    // NChan for one-byte samples too.
    layout.DataStart = dataStart + static_cast<std::int64_t>(channel - 1) * sampleBytes;
    layout.StrideWords = out.NChan;
    layout.SampleBytes = sampleBytes;
    // Brings samples to a 15-bit scale: Res 16 shifts right by 1, Res 12 shifts left by 3, Res 15
    // not at all.
    layout.RightShift = out.Res > 15 ? out.Res - 15 : 0;
    layout.LeftShift = out.Res < 15 ? 15 - out.Res : 0;
    layout.SamplePeriodMs = periodMs;
    // The time of the last sample, not the end of its interval: 250 samples at 0.1 ms from 0 stop
    // at 24.9 ms.
    if (periodMs > 0.0)
        layout.StopMs = (static_cast<double>(layout.Count) - 1.0) * periodMs + layout.StartMs;
}

bool ReadSphere(std::span<const std::uint8_t> head, std::int64_t fileBytes, std::int32_t channel,
                TForeignHeader& out)
{
    TAsciiHeader header;
    if (!ParseSphereHeader(head, header))
        return false;
    out.Format = TForeignFormat::Sphere;
    // The parsed count is not yet checked against anything, so a negative one is reported as 0
    // channels; ResolveChannel gets the header as parsed.
    out.NChan = std::max(header.NChan, 0);
    out.Res = header.Res;
    out.HasChannel = ResolveChannel(header, channel, fileBytes, out.Layout);
    return true;
}

/// One RIFF chunk head.
struct TChunk {
    std::uint64_t Start = 0; ///< of its data
    std::uint64_t Length = 0;
    char Id[4] = {};
};

/// The chunk at position, or false at the end of the file.
bool ChunkAt(TByteStream& stream, std::uint64_t position, std::uint64_t fileBytes, TChunk& chunk)
{
    std::uint8_t bytes[8] = {};
    // Only the 8-byte head must lie inside the file. The data may be declared longer than the
    // file, so callers must clamp Length themselves.
    if (position + 8 > fileBytes || !ReadAt(stream, position, bytes, 8))
        return false;
    std::memcpy(chunk.Id, bytes, 4);
    // The length is read as little-endian for both chunked formats, including the one that opens
    // with FORM.
    chunk.Length = U32(bytes, 4);
    chunk.Start = position + 8;
    return true;
}

/// The position after chunk: its length rounded up to even. Always beyond the chunk head,
/// so the walk moves forward; 64-bit, so a length near 4 GiB cannot wrap it.
std::uint64_t AfterChunk(const TChunk& chunk)
{
    return chunk.Start + chunk.Length + (chunk.Length & 1);
}

bool ReadRiff(std::int64_t fileBytes, TByteStream& stream, std::int32_t channel, TForeignHeader& out)
{
    const auto size = static_cast<std::uint64_t>(fileBytes);
    TChunk chunk;
    // Skips the 12 bytes of container id, size and form type; the container's own size field is
    // not consulted.
    std::uint64_t position = 12;
    bool found = false;
    std::uint8_t fmt[16] = {};
    while (ChunkAt(stream, position, size, chunk)) {
        // Advanced before the chunk is examined, so that after the break the search for the data
        // goes on behind the format chunk.
        position = AfterChunk(chunk);
        if (std::memcmp(chunk.Id, "fmt ", 4) == 0 && chunk.Length >= 16) {
            found = ReadAt(stream, chunk.Start, fmt, 16);
            break;
        }
    }
    if (!found)
        return false;
    const std::span<const std::uint8_t> f(fmt);
    const std::uint16_t tag = U16(f, 0);
    const std::int32_t channels = U16(f, 2);
    const std::uint32_t rate = U32(f, 4);
    const std::int32_t align = U16(f, 12);
    const std::int32_t bits = U16(f, 14);
    // The frame size decides the sample width and bits must fit in it. With 2 channels, an align
    // of 4 means words and 2 means bytes; both cannot hold at once because channels must be above
    // 0.
    const bool words = align == 2 * channels && bits <= 16;
    const bool bytes = align == channels && bits <= 8;
    // Tag 1 is plain PCM; other codings are refused. Passing this test also makes align non-zero
    // for the division further down.
    if (tag != 1 || channels <= 0 || bits <= 0 || rate == 0 || !(words || bytes))
        return false;
    while (ChunkAt(stream, position, size, chunk)) {
        if (std::memcmp(chunk.Id, "data", 4) == 0) {
            out.Format = TForeignFormat::Riff;
            out.NChan = channels;
            // Kept at 16 whatever bits says, so Interleaved sets a right shift of 1 for byte
            // samples as well, which are scaled up to 16 bits when decoded.
            out.Res = 16;
            // A writer to a pipe cannot go back to fill in the length (0xFFFFFFFF): what the
            // file holds decides.
            const auto declared = static_cast<std::int64_t>(chunk.Length / static_cast<std::uint64_t>(align));
            Interleaved(out, channel, fileBytes, static_cast<std::int64_t>(chunk.Start), declared,
                        bytes ? 1 : 2, 1000.0 / static_cast<double>(rate));
            // Set after Interleaved and even when the channel is absent; ReadForeignHeader resets
            // the layout in that case.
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
    // The position in this table gives the channel, so the order matters: SDA_ is 1, SD_B is 2 and
    // SD_7 is 8.
    static const char* const kIds[] = {"SDA_", "SD_B", "SD_2", "SD_3", "SD_4", "SD_5", "SD_6", "SD_7"};
    for (std::int32_t i = 0; i < 8; ++i)
        if (std::memcmp(id, kIds[i], 4) == 0)
            return i + 1;
    return 0;
}

bool ReadKay(std::int64_t fileBytes, TByteStream& stream, std::int32_t channel, TForeignHeader& out)
{
    const auto size = static_cast<std::uint64_t>(fileBytes);
    TChunk chunk;
    std::uint64_t position = 12;
    std::uint8_t head[44] = {};
    bool eight = false;
    bool found = false;
    // Chunks before the header chunk are skipped, odd lengths padded to even as in every IFF
    // file: common tools put an odd NOTE chunk first.
    while (ChunkAt(stream, position, size, chunk)) {
        position = AfterChunk(chunk);
        // Remembers which of the two header kinds was found; it sets the number of bytes read and
        // how the channel entries are interpreted.
        eight = std::memcmp(chunk.Id, "HDR8", 4) == 0;
        if (eight || std::memcmp(chunk.Id, "HEDR", 4) == 0) {
            found = ReadAt(stream, chunk.Start, head, eight ? 44 : 32);
            break;
        }
    }
    if (!found)
        return false;
    const std::span<const std::uint8_t> h(head);
    const std::int32_t rateHz = I32(h, 20);
    const std::int32_t declared = I32(h, 24);
    if (rateHz <= 0)
        return false;
    out.Format = TForeignFormat::Kay;
    out.Res = 16;
    bool present = false;
    // The eight entries lie at bytes 28 to 42, and a negative one marks an absent channel. NChan
    // becomes the highest channel present, so with entries for 1 and 3 it is 3 although channel 2
    // is missing; hence the separate test of the requested one.
    if (eight) {
        for (std::int32_t c = 1; c <= 8; ++c)
            if (I16(h, 26 + 2 * static_cast<std::size_t>(c)) >= 0)
                out.NChan = c;
        present = channel >= 1 && channel <= 8 && I16(h, 26 + 2 * static_cast<std::size_t>(channel)) >= 0;
    } else {
        const bool a = I16(h, 28) >= 0;
        const bool b = I16(h, 30) >= 0;
        out.NChan = b ? 2 : 1;
        present = (channel == 1 && a) || (channel == 2 && b);
    }
    // The format is recognised but the channel is not there: true is returned with HasChannel left
    // unset. Beyond this point channel is at least 1, so the 0 that KayChannelOf gives for other
    // chunks cannot match it.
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
        // ChunkAt has checked that the data starts within the file, so the subtraction cannot
        // wrap; a chunk cut off by the end of the file gives what is left.
        const std::uint64_t held = std::min<std::uint64_t>(chunk.Length, size - chunk.Start);
        TDataSegment segment;
        if (KayChannelOf(chunk.Id) == channel) {
            segment = {static_cast<std::int64_t>(chunk.Start), 1,
                       static_cast<std::int32_t>(std::min<std::uint64_t>(held / 2, kMaxCount))};
        } else if (std::memcmp(chunk.Id, "SDAB", 4) == 0 && channel <= 2) {
            // SDAB interleaves channels 1 and 2. For 1000 bytes channel 2 starts 2 bytes in, takes
            // every second word and has 1000 / 4 = 250 samples.
            segment = {static_cast<std::int64_t>(chunk.Start) + 2 * (channel - 1), 2,
                       static_cast<std::int32_t>(std::min<std::uint64_t>(held / 4, kMaxCount))};
        }
        // Keeps the running total within 32 bits across all runs. Chunks of other kinds or
        // channels keep a Count of 0 and are skipped below.
        segment.Count = static_cast<std::int32_t>(std::min<std::int64_t>(segment.Count, kMaxCount - total));
        if (segment.Count <= 0)
            continue;
        total += segment.Count;
        layout.Segments.push_back(segment);
    }
    // A header that promises more than the chunks hold gives what they hold.
    layout.Count = static_cast<std::int32_t>(declared > 0 ? std::min<std::int64_t>(declared, total) : total);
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
    // Comparing 7 bytes includes the terminating NUL, so a longer word that merely begins with
    // these six characters does not match.
    if (b.size() < 512 || std::memcmp(b.data(), "CSRE40", 7) != 0)
        return false;
    const std::int32_t samples = I32(b, 8);
    const std::int32_t bits = I16(b, 18);
    const std::int32_t coding = I16(b, 20);
    const double rateKHz = F32(b, 22);
    if (samples <= 0 || bits < 1 || bits > 16 || (coding != 0 && coding != 1) || !FinitePositive(rateKHz))
        return false;
    // The rate is in kHz, so its reciprocal is already in milliseconds: 10 gives 0.1 ms.
    const double periodMs = 1.0 / rateKHz;
    if (!FinitePositive(periodMs))
        return false;
    out.Format = TForeignFormat::Csre;
    out.NChan = 1;
    out.Res = bits;
    Interleaved(out, channel, fileBytes, 512, samples, 2, periodMs);
    // Offset-binary samples need their width to find the midpoint: with 12 bits the stored value
    // is the sample plus 2048. Coding 0 keeps the default of two's-complement words.
    if (coding == 1) {
        out.Layout.Coding = TSampleCoding::OffsetBinary;
        out.Layout.CodingBits = bits;
    }
    return true;
}

bool ReadLayoutA(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    // Byte 12 is the length of the units text, which starts at byte 13; more than 5 characters
    // would run into the count at byte 18.
    if (b.size() < 28 || I16(b, 0) != -1 || fileBytes % 1024 != 0 || b[12] > 5)
        return false;
    const std::int64_t n = static_cast<std::int64_t>(U16(b, 2)) * U16(b, 18);
    // The file must be the 28-byte header and the samples, padded to the next multiple of 1024.
    // For n = 1000 that is 2028 bytes, so just a size of 2048 passes.
    if (n <= 0 || 2 * n + 28 > fileBytes || fileBytes >= 2 * n + 28 + 1024)
        return false;
    // Set ahead of the last checks because the range depends on it. If they fail, the later
    // readers set their own Res before succeeding.
    out.Res = 15;
    // With Res 15 the divisor is 2, so the range is -8 times the stored factor: -2.5 gives 20. A
    // factor of zero or above is rejected below.
    const double range = -16.0 * F64(b, 4) / std::ldexp(1.0, 16 - out.Res);
    const double periodMs = F64(b, 20);
    if (!FinitePositive(range) || !FinitePositive(periodMs))
        return false;
    out.Format = TForeignFormat::LayoutA;
    out.NChan = 1;
    Interleaved(out, channel, fileBytes, 28, n, 2, periodMs);
    out.Layout.Range = range;
    std::string units(reinterpret_cast<const char*>(b.data()) + 13, b[12]);
    // Cuts the text at its first NUL if that comes before the declared length. Units must be
    // assigned after Interleaved, which writes Volts.
    units.resize(std::strlen(units.c_str()));
    out.Layout.Units = units;
    return true;
}

bool ReadLayoutB(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    if (b.size() < 12 || I16(b, 0) != 6)
        return false;
    const std::int32_t channels = I16(b, 4);
    const std::int32_t interval = I16(b, 6);
    const std::int64_t words = U32(b, 8);
    // The declared word count must match the file size exactly, apart from an odd last byte that
    // the division drops. This backs up the weak two-byte test at the start.
    if (channels <= 0 || interval <= 0 || words != (fileBytes - 12) / 2)
        return false;
    out.Format = TForeignFormat::LayoutB;
    out.NChan = channels;
    out.Res = 16;
    // An interval of 400 gives a period of 0.1 ms. Words left over after the last full frame are
    // ignored.
    Interleaved(out, channel, fileBytes, 12, words / channels, 2, interval / 4000.0);
    return true;
}

/// A channel record's 20-byte name without its blanks and NULs.
std::string RecordName(std::span<const std::uint8_t> b, std::size_t at)
{
    // Blanks are removed inside the name as well as around it, so the prefix search in ReadLayoutC
    // is not affected by padding or spacing.
    std::string name;
    for (std::size_t i = 0; i < 20; ++i)
        if (b[at + i] != ' ' && b[at + i] != 0)
            name.push_back(static_cast<char>(b[at + i]));
    return name;
}

bool ReadLayoutC(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    constexpr std::int64_t kHeadBytes = 36;
    constexpr std::int64_t kRecordBytes = 116;
    constexpr std::string_view kPattern = "acoustic*";
    if (b.size() < kHeadBytes || static_cast<std::uint32_t>(B32(b, 0)) != 0x3C6AA659u)
        return false;
    const std::int64_t records = B32(b, 24);
    const std::int64_t headerBytes = B32(b, 28);
    // Ties the two header fields together: 2 records need 36 + 232 = 268 bytes. The samples start
    // right there.
    if (records < 0 || headerBytes != kHeadBytes + kRecordBytes * records)
        return false;
    out.Format = TForeignFormat::LayoutC;
    out.NChan = 1;
    out.Res = 16;
    // Held as a double so that the products with 32-bit fields cannot overflow. A tick of 1 and an
    // interval of 100 make 100 / 1000 = 0.1 ms.
    const double tick = B32(b, 12);
    double startMs = tick * B32(b, 16) / 1000.0;
    // Only the records inside the bytes read can be searched.
    const std::int64_t held =
        std::min<std::int64_t>(records, (static_cast<std::int64_t>(b.size()) - kHeadBytes) / kRecordBytes);
    // The pattern without its closing asterisk; the first record whose name begins with it is
    // taken, and case matters.
    const std::string_view prefix = kPattern.substr(0, kPattern.size() - 1);
    std::int64_t chosen = -1;
    for (std::int64_t r = 0; r < held && chosen < 0; ++r) {
        const std::string name = RecordName(b, static_cast<std::size_t>(kHeadBytes + r * kRecordBytes));
        if (name.size() >= prefix.size() && std::string_view(name).substr(0, prefix.size()) == prefix)
            chosen = r;
    }
    if (chosen < 0 || channel != 1)
        return true;
    const auto at = static_cast<std::size_t>(kHeadBytes + chosen * kRecordBytes);
    const double periodMs = B32(b, at + 28) * tick / 1000.0;
    startMs += B32(b, at + 24) * tick / 1000.0;
    // Rounds an odd size down to even, so that blocks consist of whole 16-bit words.
    const std::int64_t blockBytes = static_cast<std::int64_t>(B32(b, at + 32) / 2) * 2;
    // A block must hold its 8-byte head: a block size of 0 would never move on.
    if (blockBytes <= 8)
        return true;
    TChannelLayout& layout = out.Layout;
    layout.Units = "Volts";
    layout.BigEndian = true;
    layout.RightShift = 1;
    layout.DataStart = headerBytes;
    layout.BlockBytes = blockBytes;
    // An unusable period does not reject the file here; it becomes 0, meaning no period, and
    // StopMs is then left alone.
    layout.SamplePeriodMs = std::isfinite(periodMs) && periodMs > 0.0 ? periodMs : 0.0;
    layout.StartMs = std::isfinite(startMs) ? startMs : 0.0;
    // The blocks say their counts only as they are read: the most they can hold stands until then.
    const std::int64_t blocks = fileBytes > headerBytes ? (fileBytes - headerBytes) / blockBytes : 0;
    // A block of 1032 bytes holds at most (1032 - 8) / 2 = 512 samples, so 10 blocks give 5120. An
    // incomplete last block is not counted.
    layout.Count = static_cast<std::int32_t>(std::min(blocks * ((blockBytes - 8) / 2), kMaxCount));
    if (layout.SamplePeriodMs > 0.0)
        layout.StopMs = (static_cast<double>(layout.Count) - 1.0) * layout.SamplePeriodMs + layout.StartMs;
    out.HasChannel = true;
    return true;
}

bool ReadLayoutD(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    if (b.size() < 512 || fileBytes % 512 != 0)
        return false;
    const std::uint16_t mark = U16(b, 124);
    const std::int32_t mantissa = I16(b, 122);
    const std::int32_t exponent = I16(b, 120);
    const std::int32_t high = I16(b, 10);
    const std::int32_t low = I16(b, 22);
    const std::int32_t channels = I16(b, 116);
    if ((mark != 0x8EB8 && mark != 0x8300) || mantissa <= 0 || exponent < 0 || high <= 0 || low < 0 ||
        channels <= 0)
        return false;
    // The sample count over all channels is split into two fields: high 3 and low 232 make 1000.
    const std::int64_t n = static_cast<std::int64_t>(high) * 256 + low;
    // The samples must divide evenly among the channels, and the file must be header plus samples
    // padded to the next multiple of 512. For n = 1000 that is 2512 bytes, so the size must be
    // 2560.
    if (n % channels != 0 || 2 * n + 512 > fileBytes || fileBytes >= 2 * n + 1024)
        return false;
    // The rate is mantissa times a power of ten: 10 and 3 mean 10000 Hz, or 0.1 ms. A huge
    // exponent makes the power infinite and the period 0, which the next test rejects.
    const double periodMs = 1000.0 / mantissa / std::pow(10.0, exponent);
    if (!FinitePositive(periodMs))
        return false;
    out.Format = TForeignFormat::LayoutD;
    out.NChan = channels;
    out.Res = 16;
    Interleaved(out, channel, fileBytes, 512, n / channels, 2, periodMs);
    return true;
}

bool ReadLayoutE(std::span<const std::uint8_t> b, std::int64_t fileBytes, std::int32_t channel,
                 TForeignHeader& out)
{
    // The mark lies behind the rate and the count rather than at the start, so the size test must
    // cover all 20 header bytes first.
    if (b.size() < 20 || U32(b, 16) != 0xABCDu)
        return false;
    const std::int32_t samples = I32(b, 4);
    const std::int32_t rate = I32(b, 0);
    if (samples <= 0 || rate <= 0)
        return false;
    out.Format = TForeignFormat::LayoutE;
    out.NChan = 1;
    out.Res = 16;
    Interleaved(out, channel, fileBytes, 20, samples, 2, 1000.0 / rate);
    // Interleaved leaves Coding alone, so the differing representation of negative samples is
    // recorded here.
    out.Layout.Coding = TSampleCoding::OnesComplement;
    return true;
}

} // namespace

TForeignHeader ReadForeignHeader(std::span<const std::uint8_t> head, TByteStream& stream,
                                 std::int32_t channel)
{
    TForeignHeader out;
    // Bounds the parsing to the same number of bytes however much the caller passes; in
    // ReadLayoutC this limits the search to 35 records.
    head = head.first(std::min<std::size_t>(head.size(), kHeaderReadBytes));
    const std::int64_t fileBytes = stream.Size();
    const std::size_t n = head.size();
    bool known = false;
    // Once one of these three signatures matches, the choice is final: if its reader then fails,
    // the remaining readers are not tried. The signature is 16 bytes long, which n > 15 guarantees
    // for the comparison.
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
    // Returns a fresh header, since a reader that failed may already have changed out.
    if (!known)
        return TForeignHeader{};
    // Some readers write coding, range or units even for an absent channel; the reset keeps such
    // leftovers from the caller, while Format, NChan and Res stay valid.
    if (!out.HasChannel)
        out.Layout = TChannelLayout{};
    return out;
}

} // namespace vk27
