/*
 * Writes interleaved 16-bit samples behind one of several headers into a pending file, which takes
 * the place of its target at the end. The calls run in order: OpenWriter, one header method,
 * WriteFrames as often as needed, then CloseWriter. The header methods hand over to Begin, which
 * keeps a copy of the group so that HeaderBytesFor can build the same header again with another
 * count. Samples pass through the caller's buffer and leave by Flush, or by the encoder and
 * DrainEncoder, and both end in WriteAll. Error is shared by all steps: once set it stops further
 * output, and FinishWriter then drops the file.
 */
#include "wavefile/WFileOut.h"

#include "text/Numbers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {

const char* FormatExtension(std::int32_t format)
{
    // The enumeration has a fixed underlying type, so a number outside it may be cast and simply
    // takes the default.
    switch (static_cast<TWaveFileFormat>(format)) {
    case TWaveFileFormat::Compressed:
        return ".acc";
    case TWaveFileFormat::Headerless:
        return ".raw";
    default:
        return ".wav";
    }
}
namespace {

constexpr std::int64_t kSphereHeaderBytes = 1024;

void PutU16(std::string& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, and PutU16 puts the low byte first, so the result is little-endian on every
// machine: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::string& bytes, std::uint32_t value)
{
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}

/// round(1000 / period) in 0..2^32 - 1; 0 for a period that gives no rate.
std::uint32_t RateHz(double periodMs)
{
    if (!std::isfinite(periodMs) || periodMs <= 0.0)
        return 0;
    // Slow periods can round to nothing: 2500 ms gives 0.4, hence 0, which callers treat as no
    // rate.
    const double rate = std::nearbyint(1000.0 / periodMs);
    return static_cast<std::uint32_t>(std::clamp(rate, 0.0, 4294967295.0));
}

/// Data bytes of frames of channels.
std::uint64_t DataBytes(std::int32_t frames, std::int32_t channels)
{
    // Widened before multiplying, since 32 bits would overflow for long recordings; a negative
    // count gives 0 bytes.
    return static_cast<std::uint64_t>(std::max(frames, 0)) * 2u * static_cast<std::uint64_t>(channels);
}

} // namespace

std::string RateProblem(const THeaderWriteGroup& group, std::string_view formatName)
{
    if (RateHz(group.SamplePeriodMs) > 0)
        return {};
    const std::string format(formatName);
    // RateHz returns 0 for two reasons, told apart here: no usable period at all, or a period so
    // long that its rate rounds to 0 Hz.
    if (!std::isfinite(group.SamplePeriodMs) || group.SamplePeriodMs <= 0.0)
        return "the channel has no sample period, which " + format +
               " must state; the own, compressed and headerless formats can hold it";
    return format + " states whole sampling rates of 1 Hz or more, and the channel has one sample every " +
           FormatReal(group.SamplePeriodMs, 0, 3) +
           " ms; the own, compressed and headerless formats can hold it";
}

bool BuildRiffHeader(const THeaderWriteGroup& group, std::int32_t frames, std::string& bytes)
{
    bytes.clear();
    const auto channels = static_cast<std::int32_t>(group.Channels.size());
    const std::uint64_t data = DataBytes(frames, channels);
    const std::uint32_t rate = RateHz(group.SamplePeriodMs);
    // The frame size of 2 * channels must fit a 16-bit field, so 32767 channels (65534 bytes) is
    // the most. The 36 is the part of the 44-byte header that the RIFF size counts, all but its
    // first 8 bytes.
    if (channels <= 0 || channels > 0xFFFF / 2 || data + 36 > kMaxRiffBytes || rate == 0)
        return false;
    const std::uint64_t byteRate =
        static_cast<std::uint64_t>(rate) * 2u * static_cast<std::uint64_t>(channels);
    bytes += "RIFF";
    PutU32(bytes, static_cast<std::uint32_t>(data + 36));
    bytes += "WAVEfmt ";
    PutU32(bytes, 16);
    PutU16(bytes, 1);
    PutU16(bytes, static_cast<std::uint32_t>(channels));
    PutU32(bytes, rate);
    // The byte rate is capped, not refused, when it exceeds 32 bits. Two channels at 16000 Hz give
    // 64000.
    PutU32(bytes, static_cast<std::uint32_t>(std::min<std::uint64_t>(byteRate, kMaxRiffBytes)));
    PutU16(bytes, static_cast<std::uint32_t>(2 * channels));
    PutU16(bytes, 16);
    bytes += "data";
    PutU32(bytes, static_cast<std::uint32_t>(data));
    return true;
}

bool BuildSphereHeader(const THeaderWriteGroup& group, std::int32_t frames, std::string& text)
{
    if (RateHz(group.SamplePeriodMs) == 0)
        return false;
    text = kSphereSignature;
    text += "sample_n_bytes -i 2\n";
    // Low byte first, which matches the words as Flush puts them out.
    text += "sample_byte_format -s2 01\n";
    text += "sample_count -i " + FormatInt(frames) + "\n";
    text += "sample_rate -i " + FormatInt(static_cast<std::int64_t>(RateHz(group.SamplePeriodMs))) + "\n";
    text += "channel_count -i " + FormatInt(static_cast<std::int64_t>(group.Channels.size())) + "\n";
    text += "sample_sig_bits -i " + FormatInt(group.Log2Range) + "\n";
    text += "end_head\n";
    // Zeros fill the text up to the fixed header size, so a header rebuilt with a longer or
    // shorter count still ends where the samples begin.
    text.resize(static_cast<std::size_t>(kSphereHeaderBytes), '\0');
    text.back() = 26;
    return true;
}

bool TWaveWriter::OpenWriter(const std::string& fileName, std::int16_t* buffer, std::int32_t bytes)
{
    Abandon();
    Buffer = nullptr;
    Capacity = Used = AnnouncedFrames = WrittenFrames = ChannelCount = Shift = FlushCount = 0;
    WriterKind = TWriterKind::None;
    Error = false;
    Group = THeaderWriteGroup{};
    Link.clear();
    HeaderSize = 0;
    Dropped = 0;
    Encoder.reset();
    // Opening the file comes last in the test, so bad arguments create nothing. The buffer is
    // borrowed and must outlive the writing.
    if (fileName.empty() || buffer == nullptr || bytes < 2 || !File.Open(fileName))
        return false;
    Buffer = buffer;
    Capacity = bytes / 2;
    return true;
}

bool TWaveWriter::Fail(const std::string& why)
{
    // The reason is kept in File, where Why() reads it; the constant false lets callers return the
    // call directly.
    File.Failed(why);
    Error = true;
    return false;
}

bool TWaveWriter::WriteAll(const void* bytes, std::int64_t count)
{
    // A full disk, a quota, a device gone: the save fails.
    if (!Error &&
        !WriteWhole(File.Fd(), {static_cast<const char*>(bytes), static_cast<std::size_t>(count)})) {
        // errno is read directly after the failed write, before another call can change it.
        File.Failed(errno);
        Error = true;
    }
    return !Error;
}

bool TWaveWriter::WriteAt(std::int64_t position, const void* bytes, std::int64_t count)
{
    if (Error)
        return false;
    // This moves the file position, so samples appended afterwards would land behind the header;
    // it is used only once all samples are out.
    if (lseek(File.Fd(), position, SEEK_SET) != position) {
        File.Failed(errno);
        return !(Error = true);
    }
    return WriteAll(bytes, count);
}

bool TWaveWriter::Begin(const THeaderWriteGroup& group, TWriterKind kind, std::int32_t leftShift)
{
    if (!File.IsOpen() || Error)
        return false;
    const auto channels = static_cast<std::int64_t>(group.Channels.size());
    if (channels <= 0 || channels > Capacity || group.SampleCount < 0) {
        Error = true;
        return false;
    }
    // These members must be set before HeaderBytesFor runs, because it reads the group, kind and
    // channel count from them. The rounding below turns 8192 words with 3 channels into 8190.
    Group = group;
    ChannelCount = static_cast<std::int32_t>(channels);
    AnnouncedFrames = group.SampleCount;
    WrittenFrames = 0;
    Used = 0;
    // Whole frames only, so that the buffer always ends on a frame.
    Capacity = static_cast<std::int32_t>(Capacity / channels * channels);
    Shift = leftShift;
    WriterKind = kind;
    std::string header;
    if (!HeaderBytesFor(AnnouncedFrames, header)) {
        Error = true;
        return false;
    }
    // FinishWriter accepts a rewritten header only if it has this same size, since the samples
    // start right behind it.
    HeaderSize = static_cast<std::int64_t>(header.size());
    return WriteAll(header.data(), HeaderSize);
}

bool TWaveWriter::HeaderBytesFor(std::int32_t frames, std::string& bytes)
{
    bytes.clear();
    THeaderWriteGroup group = Group;
    group.SampleCount = frames;
    switch (WriterKind) {
    case TWriterKind::Own: {
        std::vector<std::uint8_t> block;
        // HeaderSize is 0 for the first header and that header's size for the rewrite. Fewer
        // entries placed than channels means the header cannot describe the file.
        const std::int32_t placed = BuildWaveHeader(group, 0, Link, !Link.empty(), block, HeaderSize);
        if (placed != ChannelCount)
            return false;
        bytes.assign(block.begin(), block.end());
        return true;
    }
    case TWriterKind::Riff:
        return BuildRiffHeader(group, frames, bytes);
    case TWriterKind::Sphere:
        return BuildSphereHeader(group, frames, bytes);
    // No bytes is a valid header here: HeaderSize stays 0 and a later rewrite writes nothing.
    case TWriterKind::Headerless:
        return true;
    case TWriterKind::Compressed: {
        std::vector<std::uint8_t> block;
        if (!BuildCompressedHeader(group, Link, Compression, block))
            return false;
        bytes.assign(block.begin(), block.end());
        return true;
    }
    case TWriterKind::None:
        break;
    }
    return false;
}

bool TWaveWriter::WriteCompressedHeader(const THeaderWriteGroup& group, std::string_view linkExt,
                                        std::int32_t droppedBits)
{
    if (group.Channels.size() != 1) {
        Error = true;
        return false;
    }
    Link = std::string(linkExt);
    // The limit of 14 keeps Res between 1 and 15; dropping 3 bits gives Res 12.
    Dropped = std::clamp(droppedBits, 0, 14);
    Compression = THeaderCompression{};
    Compression.Res = 15 - Dropped;
    // The encoder gets the same values that the header states, as a decoder has only the header to
    // go by. Both are ready before Begin, which builds the header from Compression.
    TCodecParams params;
    params.Group = Compression.Group;
    params.Order = Compression.Order;
    params.Block = Compression.Block;
    params.Alpha = static_cast<float>(Compression.Alpha);
    params.Log2AreaScale = Compression.Log2AreaScale;
    params.Res = Compression.Res;
    Encoder = std::make_unique<TAccEncoder>(params);
    return Begin(group, TWriterKind::Compressed, 0);
}

void TWaveWriter::DrainEncoder()
{
    std::vector<std::uint16_t>& words = Encoder->Words();
    if (words.empty())
        return;
    if constexpr (std::endian::native == std::endian::big)
        for (std::uint16_t& w : words)
            w = __builtin_bswap16(w);
    WriteAll(words.data(), static_cast<std::int64_t>(words.size()) * 2);
    // Cleared after writing, otherwise the next drain would write the same words again.
    words.clear();
}

bool TWaveWriter::WriteOwnHeader(const THeaderWriteGroup& group, std::string_view linkExt)
{
    Link = std::string(linkExt);
    return Begin(group, TWriterKind::Own, 0);
}

bool TWaveWriter::WriteRiffHeader(const THeaderWriteGroup& group)
{
    if (const std::string problem = RateProblem(group, "RIFF WAVE"); !problem.empty())
        return Fail(problem);
    // The 15-bit samples fill the 16-bit range.
    return Begin(group, TWriterKind::Riff, std::clamp(16 - group.Log2Range, 0, 15));
}

bool TWaveWriter::WriteSphereHeader(const THeaderWriteGroup& group)
{
    if (const std::string problem = RateProblem(group, "NIST SPHERE"); !problem.empty())
        return Fail(problem);
    // Samples go out unshifted; the header states their width in sample_sig_bits instead.
    return Begin(group, TWriterKind::Sphere, 0);
}

bool TWaveWriter::WriteNoHeader(const THeaderWriteGroup& group)
{
    return Begin(group, TWriterKind::Headerless, 0);
}

void TWaveWriter::Flush()
{
    if (Used == 0)
        return;
    // The file holds little-endian words whatever the machine's order.
    if constexpr (std::endian::native == std::endian::big)
        for (std::int32_t i = 0; i < Used; ++i)
            Buffer[i] = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(Buffer[i])));
    WriteAll(Buffer, static_cast<std::int64_t>(Used) * 2);
    ++FlushCount;
    Used = 0;
}

void TWaveWriter::WriteFrames(const std::int16_t* frames, std::int32_t count)
{
    if (!File.IsOpen() || Error || frames == nullptr || count <= 0 || WriterKind == TWriterKind::None)
        return;
    // The whole call is refused before any of its samples is stored. The first test adds in 64
    // bits and guards the 32-bit sum in the second.
    if (static_cast<std::int64_t>(WrittenFrames) + count > std::numeric_limits<std::int32_t>::max() ||
        (WriterKind == TWriterKind::Riff &&
         DataBytes(WrittenFrames + count, ChannelCount) + 36 > kMaxRiffBytes)) {
        Fail("the header cannot say so many samples");
        return;
    }
    if (WriterKind == TWriterKind::Compressed) {
        // Bits below the converter's resolution carry nothing; dropped as the codec says,
        // truncating toward zero.
        const std::int32_t divisor = 1 << Dropped;
        for (std::int32_t done = 0; done < count && !Error;) {
            // Compressed files have one channel, so frames and words are the same number. The
            // buffer serves as scratch space, as the caller's samples are const. With 3 bits
            // dropped the divisor is 8 and -9 becomes -1, where a right shift would give -2.
            const std::int32_t take = std::min(count - done, Capacity);
            for (std::int32_t i = 0; i < take; ++i)
                Buffer[i] = static_cast<std::int16_t>(frames[done + i] / divisor);
            Encoder->Encode(Buffer, take);
            DrainEncoder();
            done += take;
        }
        WrittenFrames += count;
        return;
    }
    std::int64_t words = static_cast<std::int64_t>(count) * ChannelCount;
    const std::int32_t shift = Shift;
    while (words > 0 && !Error) {
        // Words wanted and room left are both multiples of the channel count, so no frame is
        // split. With 8190 words of room, 9000 words go as 8190, a flush, then 810 that stay
        // buffered.
        const auto take = static_cast<std::int32_t>(std::min<std::int64_t>(words, Capacity - Used));
        std::int16_t* out = Buffer + Used;
        // The shifted case multiplies in 32 bits, where even -32768 * 32768 fits. With a shift of
        // 1, 16384 becomes 32768 and is held at 32767.
        if (shift == 0) {
            std::memcpy(out, frames, static_cast<std::size_t>(take) * 2);
        } else {
            // Values beyond the range of the shifted words saturate instead of wrapping.
            for (std::int32_t i = 0; i < take; ++i)
                out[i] = static_cast<std::int16_t>(
                    std::clamp(static_cast<std::int32_t>(frames[i]) * (1 << shift), -32768, 32767));
        }
        frames += take;
        words -= take;
        Used += take;
        // Flushing as soon as the buffer is full leaves room for the next pass; without it take
        // would be 0 and the loop would never end.
        if (Used == Capacity)
            Flush();
    }
    WrittenFrames += count;
}

bool TWaveWriter::FinishWriter()
{
    if (!File.IsOpen())
        return false;
    if (!Error && WriterKind == TWriterKind::Compressed) {
        // A short compressed file is not padded; its header is rewritten below with the real
        // count.
        Encoder->Finish();
        DrainEncoder();
    } else if (!Error && WriterKind != TWriterKind::None) {
        // Must precede the padding, which fills the buffer from its start and would overwrite
        // samples still waiting there.
        Flush();
        // A shortfall becomes silence, so that the file holds what its header says.
        while (!Error && WrittenFrames < AnnouncedFrames) {
            const std::int32_t frames = std::min(AnnouncedFrames - WrittenFrames, Capacity / ChannelCount);
            std::fill(Buffer, Buffer + static_cast<std::ptrdiff_t>(frames) * ChannelCount, std::int16_t{0});
            Used = frames * ChannelCount;
            WrittenFrames += frames;
            Flush();
        }
    }
    // Reached with a difference when more frames came than announced, or fewer in a compressed
    // file.
    if (!Error && WriterKind != TWriterKind::None && WrittenFrames != AnnouncedFrames) {
        std::string header;
        if (!HeaderBytesFor(WrittenFrames, header) || static_cast<std::int64_t>(header.size()) != HeaderSize)
            Fail("the header cannot say the count written");
        else
            WriteAt(0, header.data(), HeaderSize);
    }
    if (WriterKind == TWriterKind::None)
        Fail("no header was written");
    if (Error)
        Abandon();
    return !Error;
}

bool TWaveWriter::CloseWriter()
{
    if (!FinishWriter())
        return false;
    TReplacingFile* files[] = {&File};
    std::string why;
    // Replacing comes only after FinishWriter succeeded, so an incomplete file never reaches the
    // target's name.
    if (ReplaceFiles(files, why))
        return true;
    File.Failed(why);
    return false;
}

} // namespace vk27
