#include "wavefile/SndFileIn.h"

#include "wave/WaveDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sndfile.h>

namespace vk27 {
namespace {

/// Samples of all channels taken per libsndfile call: a 32-channel file still reads in
/// pieces of a few kilobytes, a mono file in pieces the size of the reader's own.
constexpr std::int32_t kSamplesPerRead = 8192;

/// Encodings of 16 bits or fewer, which libsndfile hands out as left-justified 16-bit words
/// without loss; everything wider (or floating point, or lossy) goes through doubles.
bool IsNarrow(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
        return true;
    default:
        return false;
    }
}

/// The most samples of one channel a byte of any coded format here can stand for: a FLAC frame of
/// constant silence codes 65535 samples in about 16 bytes. A header that claims more for the file's
/// size is not believed, so that it never sizes an image.
constexpr std::int64_t kMostSamplesPerByte = 4096;
/// Chunks walked at most before a RIFF or IFF file is taken as it stands.
constexpr std::int32_t kMostChunks = 4096;
/// Lists inside lists walked at most; real files have one level (LIST INFO, LIST adtl).
constexpr std::int32_t kMostListDepth = 4;

/// A chunk's 32-bit length, in the file's byte order.
std::uint32_t ChunkLength(const std::uint8_t* bytes, bool bigEndian)
{
    return bigEndian ? (std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                        std::uint32_t{bytes[2]} << 8 | bytes[3])
                     : (std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
                        std::uint32_t{bytes[1]} << 8 | bytes[0]);
}

/// Whether the chunks from at up to end each lie inside end, but for a sample chunk that runs past
/// it; a LIST chunk's own chunks (after its 4-byte form) are walked in turn, and lists nest at
/// most depth deep. chunks counts down the chunks still allowed.
bool ChunksLieInside(TByteStream& stream, std::int64_t at, std::int64_t end, bool bigEndian,
                     std::int32_t depth, std::int32_t& chunks)
{
    while (at + 8 <= end) {
        if (--chunks < 0)
            return true;
        std::uint8_t chunk[8] = {};
        std::int64_t got = 0;
        if (!stream.Seek(at))
            return false;
        stream.Read(chunk, sizeof chunk, got);
        if (got != 8)
            return false;
        const std::uint32_t length = ChunkLength(chunk + 4, bigEndian);
        const std::int64_t chunkEnd = at + 8 + static_cast<std::int64_t>(length);
        const bool samples = std::memcmp(chunk, "data", 4) == 0 || std::memcmp(chunk, "SSND", 4) == 0;
        // Samples that run to the end leave no chunk after them to walk; a last pad byte may be missing.
        if (samples && chunkEnd >= end)
            return true;
        if (chunkEnd > end)
            return false;
        if (std::memcmp(chunk, "LIST", 4) == 0 &&
            (depth == 0 || !ChunksLieInside(stream, at + 12, chunkEnd, bigEndian, depth - 1, chunks)))
            return false;
        at = chunkEnd + (length & 1);
    }
    return true;
}

/// Whether every chunk of a RIFF (or RIFX, or IFF "FORM") file, and every chunk of its lists,
/// lies inside what holds it, but for a sample chunk that runs past the end (a recorder that died
/// leaves such files). libsndfile walks a chunk such as LIST, or one inside it, byte by byte
/// whatever length it claims, which takes minutes for a hostile 4 GB one.
bool ChunksLieInside(TByteStream& stream)
{
    std::uint8_t head[12] = {};
    std::int64_t got = 0;
    if (!stream.Seek(0))
        return false;
    stream.Read(head, sizeof head, got);
    const bool riff = got == 12 && std::memcmp(head, "RIFF", 4) == 0;
    const bool bigEndian =
        got == 12 && (std::memcmp(head, "RIFX", 4) == 0 || std::memcmp(head, "FORM", 4) == 0);
    if (!riff && !bigEndian)
        return true;
    std::int32_t chunks = kMostChunks;
    return ChunksLieInside(stream, 12, stream.Size(), bigEndian, kMostListDepth, chunks);
}

/// libsndfile's own name of a major format or an encoding.
std::string FormatName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr)
        return "unknown";
    return info.name;
}

} // namespace

/// libsndfile's callbacks over a byte source: it asks where it is, so the position is kept here.
struct TSndFileDecoder::TSource {
    TByteStream& Stream;
    sf_count_t Position = 0;

    static sf_count_t Length(void* user) { return static_cast<TSource*>(user)->Stream.Size(); }

    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        auto* self = static_cast<TSource*>(user);
        const sf_count_t size = self->Stream.Size();
        sf_count_t target = offset;
        if (whence == SEEK_CUR)
            target = self->Position + offset;
        else if (whence == SEEK_END)
            target = size + offset;
        if (target < 0 || target > size || !self->Stream.Seek(target))
            return -1;
        self->Position = target;
        return target;
    }

    static sf_count_t Read(void* buffer, sf_count_t count, void* user)
    {
        auto* self = static_cast<TSource*>(user);
        std::int64_t got = 0;
        if (count > 0)
            self->Stream.Read(buffer, count, got);
        self->Position += got;
        return got;
    }

    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return static_cast<TSource*>(user)->Position; }
};

std::int16_t FullScaleTo15(double value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = std::nearbyint(value * 16384.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -16384.0, 16383.0));
}

std::unique_ptr<TSndFileDecoder> TSndFileDecoder::Open(TByteStream& stream, std::int32_t channel)
{
    if (channel < 1 || channel > kMaxChannels || !ChunksLieInside(stream) || !stream.Seek(0))
        return nullptr;
    std::unique_ptr<TSndFileDecoder> decoder(new TSndFileDecoder);
    decoder->Source = std::make_unique<TSource>(TSource{stream});
    SF_VIRTUAL_IO io{&TSource::Length, &TSource::Seek, &TSource::Read, &TSource::Write, &TSource::Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, decoder->Source.get());
    if (file == nullptr)
        return nullptr;
    decoder->File = file;
    // The channel count sizes the read buffer and the rate becomes a divisor: both are checked
    // before either is used. A frame count past what one image holds is not a file we can show.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 ||
        info.frames > std::numeric_limits<std::int32_t>::max() ||
        info.frames / kMostSamplesPerByte > stream.Size() || channel > std::min(info.channels, kMaxChannels))
        return nullptr;
    TDecodedFormat& format = decoder->FileFormat;
    format.Container = FormatName(info.format & SF_FORMAT_TYPEMASK);
    format.Encoding = FormatName(info.format & SF_FORMAT_SUBMASK);
    format.FileChannels = info.channels;
    format.Count = static_cast<std::int32_t>(info.frames);
    format.RateHz = info.samplerate;
    decoder->Narrow = IsNarrow(info.format & SF_FORMAT_SUBMASK);
    format.Reduced = !decoder->Narrow;
    decoder->Channel = channel - 1;
    decoder->FramesPerRead = std::max(1, kSamplesPerRead / info.channels);
    const auto bufferSamples = static_cast<std::size_t>(decoder->FramesPerRead) * info.channels;
    if (decoder->Narrow) {
        decoder->Words.resize(bufferSamples);
    } else {
        decoder->Values.resize(bufferSamples);
        // Integer encodings arrive scaled to +-1, floating point as stored.
        sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    }
    return decoder;
}

TSndFileDecoder::~TSndFileDecoder()
{
    if (File != nullptr)
        sf_close(static_cast<SNDFILE*>(File));
}

std::int32_t TSndFileDecoder::ReadFrames(std::int32_t frames)
{
    auto* file = static_cast<SNDFILE*>(File);
    const sf_count_t got =
        Narrow ? sf_readf_short(file, Words.data(), frames) : sf_readf_double(file, Values.data(), frames);
    return static_cast<std::int32_t>(std::clamp<sf_count_t>(got, 0, frames));
}

std::int32_t TSndFileDecoder::Read(std::int16_t* out, std::int32_t n)
{
    const std::int32_t wanted = std::clamp(n, 0, FileFormat.Count - Delivered);
    const std::int32_t stride = FileFormat.FileChannels;
    std::int32_t done = 0;
    while (done < wanted && !Failed) {
        const std::int32_t frames = ReadFrames(std::min(wanted - done, FramesPerRead));
        // A file that ends before its announced count is cut short: the data stops here.
        if (frames == 0) {
            Failed = true;
            break;
        }
        for (std::int32_t i = 0; i < frames; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * stride + Channel;
            out[done + i] = Narrow ? Word16To15(Words[at]) : FullScaleTo15(Values[at]);
        }
        done += frames;
        GoodSamples += frames;
    }
    std::fill(out + done, out + wanted, std::int16_t{0});
    Delivered += wanted;
    return wanted;
}

} // namespace vk27
