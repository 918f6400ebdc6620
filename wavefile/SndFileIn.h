// Files that none of the system's own readers recognise, decoded through libsndfile: WAVE of
// 24 or 32 bits, float or EXTENSIBLE, FLAC, AIFF/AIFC, W64, CAF, Ogg, MP3. One channel of the file
// is read lazily from a byte source and reduced to the model's 15-bit samples.
#pragma once

#include "wavefile/ByteStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {

/// What libsndfile found in a file.
struct TDecodedFormat {
    std::string Container;         ///< libsndfile's name of the file type, "WAV (Microsoft)"
    std::string Encoding;          ///< libsndfile's name of the sample encoding, "Signed 24 bit PCM"
    std::int32_t FileChannels = 0; ///< channels of the file; only the first kMaxChannels are offered
    std::int32_t Count = 0;        ///< samples per channel, at most 2^31 - 1
    double RateHz = 0.0;
    /// The encoding is wider than 16 bits (or floating point, or lossy), so samples were
    /// rounded to 15 bits; a 16-bit encoding loses only its lowest bit, as every 16-bit file does.
    bool Reduced = false;
};

/// One channel of a file decoded by libsndfile.
class TSndFileDecoder {
public:
    /// The decoder of channel (1-based) of the file in stream, positioned at its first sample;
    /// null when libsndfile cannot read the file, when it has no channel, no rate, or more
    /// frames than a channel image holds, or when channel is not among the offered channels.
    /// The stream must outlive the decoder.
    static std::unique_ptr<TSndFileDecoder> Open(TByteStream& stream, std::int32_t channel);

    ~TSndFileDecoder();
    TSndFileDecoder(const TSndFileDecoder&) = delete;
    TSndFileDecoder& operator=(const TSndFileDecoder&) = delete;

    const TDecodedFormat& Format() const { return FileFormat; }

    /// Up to n samples of the channel at 15 bits into out; fewer only at the end of the
    /// announced count. After a read error the rest of the count reads as zeros.
    std::int32_t Read(std::int16_t* out, std::int32_t n);

    /// Whether a read error cut the data short (the zeros past it are not the file's).
    bool ReadFailed() const { return Failed; }
    /// Samples of the file read before the error (all delivered so far when there was none).
    std::int32_t SamplesRead() const { return GoodSamples; }

private:
    struct TSource;

    TSndFileDecoder() = default;
    /// Up to frames frames into Frames; the number read, 0 at the end or on an error.
    std::int32_t ReadFrames(std::int32_t frames);

    std::unique_ptr<TSource> Source;
    void* File = nullptr; // SNDFILE*
    TDecodedFormat FileFormat;
    std::int32_t Channel = 0; ///< 0-based
    std::int32_t Delivered = 0;
    std::int32_t GoodSamples = 0;
    std::int32_t FramesPerRead = 0;
    bool Narrow = false; ///< 16 bits or fewer: read as 16-bit words
    bool Failed = false;
    std::vector<std::int16_t> Words; ///< one read of narrow frames
    std::vector<double> Values;      ///< one read of wide frames, full scale +-1
};

/// A 16-bit sample at the model's 15 bits, as the own readers shift a 16-bit file.
inline std::int16_t Word16To15(std::int16_t word)
{
    return static_cast<std::int16_t>(word >> 1);
}

/// A full-scale value (+-1) at 15 bits: rounded to nearest (ties to even), saturated; NaN is 0.
[[nodiscard]] std::int16_t FullScaleTo15(double value);

} // namespace vk27
