// The system's own ASCII wave header: the block of NUL-terminated entries at the start of an
// own wave file and the stand-alone `.hdr` text that describes a raw sample file. The parser
// reads bytes, the layout of one channel is resolved from it against the file size, and the
// writers build both forms.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// Header text beyond this many bytes of a file is never read.
inline constexpr std::int32_t kHeaderReadBytes = 4096;
/// Entries per channel are held for channels 1..kMaxHeaderChannels (the set holds 32 too).
inline constexpr std::int32_t kMaxHeaderChannels = 32;
/// Header block of a file without `HDR=`.
inline constexpr std::int64_t kDefaultHeaderBytes = 1024;
/// Longest line the parser keeps; the rest of a longer line is dropped.
inline constexpr std::int32_t kHeaderLineChars = 255;
/// A compressed header with more prediction coefficients is rejected.
inline constexpr std::int32_t kMaxCompressCoefficients = 64;

inline constexpr std::string_view kWaveSignature = "QMRA92";
inline constexpr std::string_view kHeaderTextSignature = "QMRA92Hdr";
inline constexpr std::string_view kHeaderTextEnd = "end_QMRA92Hdr";

enum class THeaderForm {
    None,       ///< neither signature
    Wave,       ///< form 1: entry block followed by samples
    StandAlone, ///< form 2: `.hdr` text without samples
    Sphere      ///< NIST SPHERE: the same key loop over a 1024-byte text header
};

inline constexpr std::string_view kSphereSignature = "NIST_1A\n   1024\n";

/// The per-channel entries of a header.
struct THeaderChannel {
    std::int32_t OChan = 0; ///< 1-based word offset within a scan
    std::int32_t DChan = 0; ///< words between successive samples
    double Range = 20.0;
    double Offset = 0.0;
    std::string Units = "Volts";
    std::string Name;
};

/// Everything a header says, as parsed; no value has been checked against a file yet.
struct TAsciiHeader {
    THeaderForm Form = THeaderForm::None;
    std::int64_t HeaderBytes = kDefaultHeaderBytes; ///< `HDR=`
    std::int32_t NChan = 1;
    std::int32_t NSamp = 0;      ///< 0: from the file size
    std::int32_t NScan = 0;      ///< 0: NChan
    std::int32_t Res = 15;       ///< taken as 15 when absent or <= 0, clamped to 16 above
    double SamplePeriodMs = 0.0; ///< per scan; 0: no period known
    double StartMs = 0.0;
    double StopMs = 0.0;
    bool BigEndian = false;
    std::string LinkExt;
    std::string Preset;
    std::int32_t NFrameCompress = 0; ///< 0: uncompressed
    std::int32_t NBlock = 0;
    std::int32_t NCoef = 0;
    double Alpha = 0.0;
    std::int32_t Log2AreaScale = 0;
    std::int32_t SampleNBytes = 0; ///< SPHERE `sample_n_bytes`; 0 when absent
    std::string SampleCoding;      ///< SPHERE `sample_coding` value; empty when absent
    /// Channels 1..kMaxHeaderChannels at index 0..31.
    std::array<THeaderChannel, kMaxHeaderChannels> Channels;
};

/// Which form the first bytes of a file carry.
[[nodiscard]] THeaderForm DetectHeaderForm(std::span<const std::uint8_t> bytes);

/// Parses the header in the first bytes of a file (only the first kHeaderReadBytes count).
/// Also takes the NIST SPHERE keys of the same key loop. False, and header.Form None, when
/// neither signature starts the bytes.
[[nodiscard]] bool ParseAsciiHeader(std::span<const std::uint8_t> bytes, TAsciiHeader& header);

/// Parses a NIST SPHERE header with the same key loop, from offset 0 up to `end_head`. False
/// when the signature does not start the bytes, or when the samples are not 16-bit PCM
/// (`sample_n_bytes` present and not 2, `sample_coding` present and not `pcm`): such samples
/// would read as noise.
[[nodiscard]] bool ParseSphereHeader(std::span<const std::uint8_t> bytes, TAsciiHeader& header);

/// How the stored samples become 16-bit words before the shifts.
enum class TSampleCoding {
    Word16,         ///< two's-complement 16-bit words
    UnsignedByte,   ///< one byte b per sample: (b - 128) * 256
    OnesComplement, ///< 16-bit words; 1 is added to every negative one
    OffsetBinary    ///< 16-bit words holding value + 2^(CodingBits - 1)
};
/// A run of a channel's samples: Count samples from byte Start, StrideWords apart.
struct TDataSegment {
    std::int64_t Start = 0;
    std::int64_t StrideWords = 1;
    std::int32_t Count = 0;
};

/// Where and how one channel's samples lie in a file, ready for reading.
struct TChannelLayout {
    std::int64_t DataStart = 0;   ///< byte position of the channel's first sample
    std::int64_t StrideWords = 1; ///< DCHAN: samples from one to the next
    std::int32_t SampleBytes = 2; ///< 1 only for TSampleCoding::UnsignedByte
    TSampleCoding Coding = TSampleCoding::Word16;
    std::int32_t CodingBits = 16; ///< bits of an offset-binary sample
    /// When not empty the samples lie in these runs in turn (chunked layouts), and DataStart
    /// and StrideWords are those of the run being read.
    std::vector<TDataSegment> Segments;
    /// When > 0 the samples lie in blocks of this many bytes from DataStart on, each opened
    /// by a big-endian 32-bit sample count (negative: the previous block's) and 4 more bytes;
    /// Count is then the most the blocks can hold.
    std::int64_t BlockBytes = 0;
    std::int32_t Count = 0;      ///< samples of the channel, clamped to what the file holds
    std::int32_t RightShift = 0; ///< RES - 15 when RES is 16
    std::int32_t LeftShift = 0;  ///< 15 - RES when RES is below 15
    bool BigEndian = false;
    double SamplePeriodMs = 0.0; ///< 0: no period
    double StartMs = 0.0;
    double StopMs = 0.0;
    double Range = 20.0;
    double Offset = 0.0;
    std::string Units;
    std::string Name;
    std::string Preset;
};

/// Resolves channel (1-based) of a form 1 (or SPHERE) header against the size of its file. False when the
/// file does not provide the channel: beyond NCHAN or the entry table, a layout integer out of
/// range (NCHAN, NSCAN, OCHAN, DCHAN, HDR), or a compressed file (read by the codec only).
[[nodiscard]] bool ResolveChannel(const TAsciiHeader& header, std::int32_t channel, std::int64_t fileBytes,
                                  TChannelLayout& layout);

/// The sample period of channel (1-based): the scan period divided by NSCAN div DCHAN; 0 when
/// there is no period or the layout of the channel is out of range.
[[nodiscard]] double ChannelPeriodMs(const TAsciiHeader& header, std::int32_t channel);

/// One channel as the writers describe it.
struct THeaderWriteChannel {
    std::string Name;
    std::string Units = "Volts";
    double Range = 20.0;
    double Offset = 0.0;
};

/// A group of channels that share sample count, period and resolution.
struct THeaderWriteGroup {
    std::int32_t SampleCount = 0;
    std::int32_t Log2Range = 15;
    double SamplePeriodMs = 0.0;
    double StartMs = 0.0;
    std::string Preset; ///< of the first channel
    std::vector<THeaderWriteChannel> Channels;
};

/// Form 1 block sizes the writer may choose, smallest first.
inline constexpr std::int64_t kMaxWrittenHeaderBytes = 4096;

/// Builds the form 1 block for the channels of group from firstChannel (0-based) on. Entries
/// are never cut: when they need more than 1024 bytes the block grows to 2048, 3072 or 4096
/// bytes (with `HDR=`), and when even 4096 bytes cannot hold every channel the group ends
/// early and names linkExt as the file of the rest. linkExt is also named when moreFollow.
/// fixedBytes > 0 asks for exactly that block size (rewriting a header in place). Returns
/// the number of channels placed (block filled), 0 when none fit or the group is empty.
[[nodiscard]] std::int32_t BuildWaveHeader(const THeaderWriteGroup& group, std::int32_t firstChannel,
                                           std::string_view linkExt, bool moreFollow,
                                           std::vector<std::uint8_t>& block, std::int64_t fixedBytes = 0);

/// The compression parameters a compressed header names.
struct THeaderCompression {
    std::int32_t Res = 15; ///< bits kept
    std::int32_t Group = 64;
    std::int32_t Order = 12;
    std::int32_t Block = 1024;
    double Alpha = 1.0;
    std::int32_t Log2AreaScale = 8;
};

/// Compressed header block size.
inline constexpr std::int64_t kCompressedHeaderBytes = 512;

/// Builds the 512-byte block of a compressed file of group's first channel. False (block
/// empty) when the group is empty or its entries do not fit.
[[nodiscard]] bool BuildCompressedHeader(const THeaderWriteGroup& group, std::string_view linkExt,
                                         const THeaderCompression& compression,
                                         std::vector<std::uint8_t>& block);

/// The lines of the form 2 text for group, signature first, without line ends.
[[nodiscard]] std::vector<std::string> BuildHeaderText(const THeaderWriteGroup& group);

/// Whether text may serve as a file extension taken from a file: a leading `.`, then no `/`,
/// no `\`, no NUL and no `..`, and at least one further character.
[[nodiscard]] bool IsSafeExtension(std::string_view text);

} // namespace vk27
