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
    const double rate = std::nearbyint(1000.0 / periodMs);
    return static_cast<std::uint32_t>(std::clamp(rate, 0.0, 4294967295.0));
}

/// Data bytes of frames of channels.
std::uint64_t DataBytes(std::int32_t frames, std::int32_t channels)
{
    return static_cast<std::uint64_t>(std::max(frames, 0)) * 2u * static_cast<std::uint64_t>(channels);
}

std::string TempNameFor(const std::string& target)
{
    static std::atomic<std::uint32_t> counter{0};
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + base + ".tmp" + FormatInt(static_cast<std::int64_t>(getpid())) + "-" +
           FormatInt(static_cast<std::int64_t>(counter.fetch_add(1)));
}

} // namespace

bool BuildRiffHeader(const THeaderWriteGroup& group, std::int32_t frames, std::string& bytes)
{
    bytes.clear();
    const auto channels = static_cast<std::int32_t>(group.Channels.size());
    const std::uint64_t data = DataBytes(frames, channels);
    if (channels <= 0 || channels > 0xFFFF / 2 || data + 36 > kMaxRiffBytes)
        return false;
    const std::uint32_t rate = RateHz(group.SamplePeriodMs);
    const std::uint64_t byteRate =
        static_cast<std::uint64_t>(rate) * 2u * static_cast<std::uint64_t>(channels);
    bytes += "RIFF";
    PutU32(bytes, static_cast<std::uint32_t>(data + 36));
    bytes += "WAVEfmt ";
    PutU32(bytes, 16);
    PutU16(bytes, 1);
    PutU16(bytes, static_cast<std::uint32_t>(channels));
    PutU32(bytes, rate);
    PutU32(bytes, static_cast<std::uint32_t>(std::min<std::uint64_t>(byteRate, kMaxRiffBytes)));
    PutU16(bytes, static_cast<std::uint32_t>(2 * channels));
    PutU16(bytes, 16);
    bytes += "data";
    PutU32(bytes, static_cast<std::uint32_t>(data));
    return true;
}

std::string BuildSphereHeader(const THeaderWriteGroup& group, std::int32_t frames)
{
    std::string text(kSphereSignature);
    text += "sample_n_bytes -i 2\n";
    text += "sample_byte_format -s2 01\n";
    text += "sample_count -i " + FormatInt(frames) + "\n";
    text += "sample_rate -i " + FormatInt(static_cast<std::int64_t>(RateHz(group.SamplePeriodMs))) + "\n";
    text += "channel_count -i " + FormatInt(static_cast<std::int64_t>(group.Channels.size())) + "\n";
    text += "sample_sig_bits -i " + FormatInt(group.Log2Range) + "\n";
    text += "end_head\n";
    text.resize(static_cast<std::size_t>(kSphereHeaderBytes), '\0');
    text.back() = 26;
    return text;
}

bool TWaveWriter::OpenWriter(const std::string& fileName, std::int16_t* buffer, std::int32_t bytes)
{
    Abandon();
    Target.clear();
    Buffer = nullptr;
    Capacity = Used = AnnouncedFrames = WrittenFrames = ChannelCount = Shift = FlushCount = 0;
    WriterKind = TWriterKind::None;
    Error = false;
    Group = THeaderWriteGroup{};
    Link.clear();
    HeaderSize = 0;
    Dropped = 0;
    Encoder.reset();
    if (fileName.empty() || buffer == nullptr || bytes < 2)
        return false;
    // A save keeps the permissions of the file it replaces; a new file gets the usual ones.
    mode_t mode = 0666;
    struct stat old {};
    if (stat(fileName.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    for (int attempt = 0; attempt < 16 && Fd < 0; ++attempt) {
        TempName = TempNameFor(fileName);
        Fd = open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (Fd < 0 && errno != EEXIST)
            break;
    }
    if (Fd < 0) {
        TempName.clear();
        return false;
    }
    if (mode != 0666)
        (void)fchmod(Fd, mode);
    Target = fileName;
    Buffer = buffer;
    Capacity = bytes / 2;
    return true;
}

void TWaveWriter::Abandon()
{
    if (Fd >= 0) {
        close(Fd);
        Fd = -1;
    }
    if (!TempName.empty()) {
        unlink(TempName.c_str());
        TempName.clear();
    }
}

bool TWaveWriter::WriteAll(const void* bytes, std::int64_t count)
{
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0 && !Error) {
        const ssize_t done = write(Fd, p, static_cast<std::size_t>(count));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            Error = true; // a full disk, a quota, a device gone: the save fails
            break;
        }
        p += done;
        count -= done;
    }
    return !Error;
}

bool TWaveWriter::WriteAt(std::int64_t position, const void* bytes, std::int64_t count)
{
    if (Error || lseek(Fd, position, SEEK_SET) != position)
        return !(Error = true);
    return WriteAll(bytes, count);
}

bool TWaveWriter::Begin(const THeaderWriteGroup& group, TWriterKind kind, std::int32_t leftShift)
{
    if (Fd < 0 || Error)
        return false;
    const auto channels = static_cast<std::int64_t>(group.Channels.size());
    if (channels <= 0 || channels > Capacity || group.SampleCount < 0) {
        Error = true;
        return false;
    }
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
        const std::int32_t placed = BuildWaveHeader(group, 0, Link, !Link.empty(), block, HeaderSize);
        if (placed != ChannelCount)
            return false;
        bytes.assign(block.begin(), block.end());
        return true;
    }
    case TWriterKind::Riff:
        return BuildRiffHeader(group, frames, bytes);
    case TWriterKind::Sphere:
        bytes = BuildSphereHeader(group, frames);
        return true;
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
    Dropped = std::clamp(droppedBits, 0, 14);
    Compression = THeaderCompression{};
    Compression.Res = 15 - Dropped;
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
    words.clear();
}

bool TWaveWriter::WriteOwnHeader(const THeaderWriteGroup& group, std::string_view linkExt)
{
    Link = std::string(linkExt);
    return Begin(group, TWriterKind::Own, 0);
}

bool TWaveWriter::WriteRiffHeader(const THeaderWriteGroup& group)
{
    // The 15-bit samples fill the 16-bit range.
    return Begin(group, TWriterKind::Riff, std::clamp(16 - group.Log2Range, 0, 15));
}

bool TWaveWriter::WriteSphereHeader(const THeaderWriteGroup& group)
{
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
    if (Fd < 0 || Error || frames == nullptr || count <= 0 || WriterKind == TWriterKind::None)
        return;
    if (static_cast<std::int64_t>(WrittenFrames) + count > std::numeric_limits<std::int32_t>::max() ||
        (WriterKind == TWriterKind::Riff &&
         DataBytes(WrittenFrames + count, ChannelCount) + 36 > kMaxRiffBytes)) {
        Error = true; // the header could not say how many frames follow
        return;
    }
    if (WriterKind == TWriterKind::Compressed) {
        // Bits below the converter's resolution carry nothing; dropped as the codec says,
        // truncating toward zero.
        const std::int32_t divisor = 1 << Dropped;
        for (std::int32_t done = 0; done < count && !Error;) {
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
        const auto take = static_cast<std::int32_t>(std::min<std::int64_t>(words, Capacity - Used));
        std::int16_t* out = Buffer + Used;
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
        if (Used == Capacity)
            Flush();
    }
    WrittenFrames += count;
}

bool TWaveWriter::CloseWriter()
{
    if (Fd < 0)
        return false;
    if (!Error && WriterKind == TWriterKind::Compressed) {
        Encoder->Finish();
        DrainEncoder();
        if (!Error && WrittenFrames != AnnouncedFrames) {
            std::string header;
            if (!HeaderBytesFor(WrittenFrames, header) ||
                static_cast<std::int64_t>(header.size()) != HeaderSize)
                Error = true;
            else
                WriteAt(0, header.data(), HeaderSize);
        }
    } else if (!Error && WriterKind != TWriterKind::None) {
        Flush();
        // A shortfall becomes silence, so that the file holds what its header says.
        while (!Error && WrittenFrames < AnnouncedFrames) {
            const std::int32_t frames = std::min(AnnouncedFrames - WrittenFrames, Capacity / ChannelCount);
            std::fill(Buffer, Buffer + static_cast<std::ptrdiff_t>(frames) * ChannelCount, std::int16_t{0});
            Used = frames * ChannelCount;
            WrittenFrames += frames;
            Flush();
        }
        if (!Error && WrittenFrames != AnnouncedFrames) {
            std::string header;
            if (!HeaderBytesFor(WrittenFrames, header) ||
                static_cast<std::int64_t>(header.size()) != HeaderSize)
                Error = true;
            else
                WriteAt(0, header.data(), HeaderSize);
        }
    }
    if (WriterKind == TWriterKind::None)
        Error = true;
    const int fd = Fd;
    Fd = -1;
    if (close(fd) != 0)
        Error = true;
    if (!Error && std::rename(TempName.c_str(), Target.c_str()) != 0)
        Error = true;
    if (Error) {
        unlink(TempName.c_str());
        TempName.clear();
        return false;
    }
    TempName.clear();
    return true;
}

} // namespace vk27
