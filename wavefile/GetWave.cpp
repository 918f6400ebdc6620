/*
 * Turns wave files of several formats into 16-bit samples, one reader for each channel.
 * WalkWaveFile makes the readers, ReadHeader settles the format and where the channel's samples
 * lie, and Deliver then either writes straight into the receiver's own window or passes pieces
 * through a buffer. Readers of one file share a TFileChannels with its block cache and list of
 * readers, so that one pass over a block can fill several channels. ReadHeader must have returned
 * 1 before Deliver gives samples, and Finish ends a reader by closing its stream.
 */
#include "wavefile/GetWave.h"

#include "text/PathName.h"
#include "wave/WaveImg.h"
#include "wavefile/WFileIn.h"
#include "wavefile/WaveSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vk27 {
namespace {

// The result is a view into name, so it must not outlive the caller's text.
std::string_view LastElement(std::string_view name)
{
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Changes only a to z, whatever the locale, so that keys made at different times compare alike.
std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

/// "." + the upper-cased base name (no directory, no extension) of a header file.
std::string TemplateKeyOfBaseName(std::string_view fileName)
{
    // dir/abc.hdr gives .ABC, which is also what TemplateKeyOfExtension makes of run.abc: that
    // match is how a template finds the files it describes.
    std::string_view base = LastElement(fileName);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string_view::npos)
        base = base.substr(0, dot);
    std::string key(1, '.');
    key += UpperAscii(base);
    return key;
}

// Byte order and shifting are template arguments, so the loop does not test them for each sample.
// Words are put together from single bytes, which works at odd addresses and on a host of either
// byte order.
template <bool BigEndian, bool Shifted>
void ConvertWords(const std::uint8_t* __restrict__ bytes, std::int64_t strideWords, std::int32_t n,
                  std::int32_t rightShift, std::int32_t leftShift, std::int16_t* __restrict__ out)
{
    const std::int64_t strideBytes = 2 * strideWords;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t* word = bytes + i * strideBytes;
        const std::uint16_t bits = BigEndian ? static_cast<std::uint16_t>((word[0] << 8) | word[1])
                                             : static_cast<std::uint16_t>(word[0] | (word[1] << 8));
        if constexpr (!Shifted) {
            out[i] = static_cast<std::int16_t>(bits);
        } else {
            // A file with fewer than 15 bits may hold values beyond its range: the shift saturates.
            const std::int32_t value =
                (static_cast<std::int32_t>(static_cast<std::int16_t>(bits)) >> rightShift) << leftShift;
            // With a left shift of 3, a stored 5000 becomes 40000 and is held at 32767; without
            // the clamp the cast would wrap it to a negative sample.
            out[i] = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
        }
    }
}

/// The stored value of one sample of a layout whose coding is not plain 16-bit words.
std::int32_t CodedValue(const TChannelLayout& layout, const std::uint8_t* sample)
{
    switch (layout.Coding) {
    case TSampleCoding::UnsignedByte:
        // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        return (static_cast<std::int32_t>(sample[0]) - 128) * 256;
    case TSampleCoding::OnesComplement: {
        // Ones' complement negatives read one too low as two's complement: 0xFFFE reads as -2 but
        // means -1. The second zero, 0xFFFF, reads as -1 and comes out as 0.
        const std::int32_t value = static_cast<std::int16_t>(sample[0] | (sample[1] << 8));
        return value < 0 ? value + 1 : value;
    }
    case TSampleCoding::OffsetBinary:
        // With 12 bits the middle is 2048, so 0 becomes -2048 and 4095 becomes 2047. Clamping the
        // bit count keeps the shift within 0 to 15.
        return static_cast<std::int32_t>(static_cast<std::uint16_t>(sample[0] | (sample[1] << 8))) -
               (1 << (std::clamp(layout.CodingBits, 1, 16) - 1));
    case TSampleCoding::Word16:
        break;
    }
    return static_cast<std::int16_t>(sample[0] | (sample[1] << 8));
}

/// The foreign codings: little-endian, rare, one general loop.
void ConvertCoded(const TChannelLayout& layout, const std::uint8_t* bytes, std::int32_t n, std::int16_t* out)
{
    const std::int64_t strideBytes = layout.SampleBytes * layout.StrideWords;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t value = (CodedValue(layout, bytes + i * strideBytes) >> layout.RightShift)
                                   << layout.LeftShift;
        out[i] = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    }
}

/// The loop for the layout's byte order and shift, chosen once per piece.
void ConvertLayout(const TChannelLayout& layout, const std::uint8_t* bytes, std::int32_t n, std::int16_t* out)
{
    if (layout.Coding != TSampleCoding::Word16) {
        ConvertCoded(layout, bytes, n, out);
        return;
    }
    const bool shifted = layout.RightShift != 0 || layout.LeftShift != 0;
    // Unshifted little-endian words that lie side by side are copied whole, which takes the host
    // to be little-endian too.
    if (!shifted && !layout.BigEndian && layout.StrideWords == 1) {
        std::memcpy(out, bytes, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        return;
    }
    const auto convert = layout.BigEndian
                             ? (shifted ? ConvertWords<true, true> : ConvertWords<true, false>)
                             : (shifted ? ConvertWords<false, true> : ConvertWords<false, false>);
    convert(bytes, layout.StrideWords, n, layout.RightShift, layout.LeftShift, out);
}

/// Little-endian 16-bit words taken as they are: the layout that eight channels side by side
/// can be spread from in one go.
bool PlainWords(const TChannelLayout& layout)
{
    return layout.Coding == TSampleCoding::Word16 && !layout.BigEndian && layout.RightShift == 0 &&
           layout.LeftShift == 0;
}

/// Eight frames of eight adjacent channels (row f: the channels' words in frame f, frameBytes
/// apart) into eight channels of eight samples each: out[c][0..7]. Twelve unpacks turn the
/// rows into columns, so every store writes eight samples.
void SpreadEight(const std::uint8_t* frames, std::int64_t frameBytes, std::int16_t* const* out,
                 std::int64_t at)
{
#if defined(__SSE2__)
    // Each row loads 16 bytes, exactly the eight words of one frame, from an address that need not
    // be aligned. The caller must have eight whole frames in the block.
    const auto row = [&](int f) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + f * frameBytes));
    };
    const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const __m128i r4 = row(4), r5 = row(5), r6 = row(6), r7 = row(7);
    // The first step pairs frames: a0 holds channel 0 of frames 0 and 1, then channel 1 of both,
    // and so on. The second step pairs the pairs, so b0 holds channel 0 of frames 0 to 3, then
    // channel 1 of them. The 64-bit unpacks below join frames 4 to 7 to these.
    const __m128i a0 = _mm_unpacklo_epi16(r0, r1), a1 = _mm_unpackhi_epi16(r0, r1);
    const __m128i a2 = _mm_unpacklo_epi16(r2, r3), a3 = _mm_unpackhi_epi16(r2, r3);
    const __m128i a4 = _mm_unpacklo_epi16(r4, r5), a5 = _mm_unpackhi_epi16(r4, r5);
    const __m128i a6 = _mm_unpacklo_epi16(r6, r7), a7 = _mm_unpackhi_epi16(r6, r7);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    const auto store = [&](int c, __m128i column) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + at), column);
    };
    store(0, _mm_unpacklo_epi64(b0, b4));
    store(1, _mm_unpackhi_epi64(b0, b4));
    store(2, _mm_unpacklo_epi64(b1, b5));
    store(3, _mm_unpackhi_epi64(b1, b5));
    store(4, _mm_unpacklo_epi64(b2, b6));
    store(5, _mm_unpackhi_epi64(b2, b6));
    store(6, _mm_unpacklo_epi64(b3, b7));
    store(7, _mm_unpackhi_epi64(b3, b7));
#else
    for (int f = 0; f < 8; ++f)
        for (int c = 0; c < 8; ++c)
            std::memcpy(out[c] + at + f, frames + f * frameBytes + 2 * c, sizeof(std::int16_t));
#endif
}

} // namespace

bool THeaderTemplates::Add(THeaderTemplate entry)
{
    if (Count() >= kMaxHeaderTemplates)
        return false;
    Entries.push_back(std::move(entry));
    return true;
}

const THeaderTemplate* THeaderTemplates::Find(std::string_view fileName) const
{
    const std::string key = TemplateKeyOfExtension(fileName);
    if (key.empty())
        return nullptr;
    // Searched from the newest entry back, so that a template registered again under the same key
    // replaces the earlier one in effect. The pointer leads into Entries: use it before the next
    // Add.
    for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry)
        if (entry->Key == key)
            return &*entry;
    return nullptr;
}

std::string TemplateKeyOfExtension(std::string_view fileName)
{
    // Only the last path element is searched, so a dot in a directory name does not count as an
    // extension.
    const std::string_view element = LastElement(fileName);
    const std::size_t dot = element.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    return UpperAscii(element.substr(dot));
}

// Callers of this function share one environment, so a template registered through it changes how
// later files are read for all of them.
TWaveReadEnv& DefaultWaveReadEnv()
{
    static TFileOpener opener;
    static THeaderTemplates templates;
    static TWaveReadEnv env{&opener, &templates};
    return env;
}

TGetWave::TGetWave(std::unique_ptr<TByteStream> stream, std::string fileName,
                   const THeaderTemplates* templates, std::shared_ptr<TFileChannels> file)
    : Stream(std::move(stream)), FileName(std::move(fileName)), Templates(templates)
{
    JoinFile(std::move(file));
}

// The list of readers does not keep them alive. One that is going away has to leave it, or Laggard
// and FillInPlace of its siblings would reach a reader that no longer exists.
TGetWave::~TGetWave()
{
    JoinFile(nullptr);
}

// Leaves the old group before joining the new one, so that a reader stands in one list at most; a
// null file only leaves.
void TGetWave::JoinFile(std::shared_ptr<TFileChannels> file)
{
    if (File)
        std::erase(File->Readers, this);
    File = std::move(file);
    if (File)
        File->Readers.push_back(this);
}

// Returns 1 when the channel is ready to deliver, 2 for a stand-alone header, which brings no
// samples of its own, and 0 when the channel cannot be read. The old state is cleared first, so a
// failed call leaves the reader inactive instead of delivering by an earlier layout.
std::int32_t TGetWave::ReadHeader(std::int32_t channel)
{
    Decoder.reset();
    Decoded.reset();
    FileFormat = TWaveFormat::None;
    Active = false;
    Block.reset();
    NChan = 0;
    Link.clear();
    if (!Stream)
        return 0;
    // A template that matches the extension decides before the contents are looked at: the file is
    // then taken as raw samples, whatever its first bytes are.
    if (Templates != nullptr)
        if (const THeaderTemplate* entry = Templates->Find(FileName))
            return ReadTemplate(*entry, channel);
    const std::int64_t fileBytes = Stream->Size();
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::int64_t>(fileBytes, kHeaderReadBytes)));
    std::int64_t got = 0;
    if (!Stream->Seek(0))
        return 0;
    Stream->Read(head.data(), static_cast<std::int64_t>(head.size()), got);
    // Cut to what really came, so that the parsers never take the buffer's zero filling for file
    // contents.
    head.resize(static_cast<std::size_t>(got));
    if (!ParseAsciiHeader(head, AsciiHeader))
        return ReadForeign(head, channel);
    NChan = std::max(AsciiHeader.NChan, 0);
    Res = AsciiHeader.Res;
    // The resolution and channel count are already set here, and RegisterHeaderTemplate takes the
    // rest from the parsed header.
    if (AsciiHeader.Form == THeaderForm::StandAlone) {
        FileFormat = TWaveFormat::StandAloneHeader;
        return 2;
    }
    FileFormat = TWaveFormat::OwnWave;
    Link = AsciiHeader.LinkExt;
    if (AsciiHeader.NFrameCompress != 0)
        return ReadCompressed(channel, fileBytes);
    if (!ResolveChannel(AsciiHeader, channel, fileBytes, ChannelLayout))
        return 0;
    NextByte = ChannelLayout.DataStart;
    Active = true;
    return 1;
}

std::int32_t TGetWave::ReadCompressed(std::int32_t channel, std::int64_t fileBytes)
{
    FileFormat = TWaveFormat::Compressed;
    const TAsciiHeader& h = AsciiHeader;
    NChan = 1; // one channel per compressed file
    TCodecParams params;
    params.Group = h.NFrameCompress;
    params.Order = h.NCoef;
    params.Block = h.NBlock;
    params.Alpha = static_cast<float>(h.Alpha);
    params.Log2AreaScale = h.Log2AreaScale;
    params.Res = h.Res;
    // nblock, ncoef and the scale size loops and divide: a bad one refuses the file.
    if (channel != 1 || !ValidCodecParams(params) || h.HeaderBytes < 0 || h.HeaderBytes > fileBytes)
        return 0;
    ChannelLayout = TChannelLayout{};
    const THeaderChannel& entry = h.Channels[0];
    ChannelLayout.DataStart = h.HeaderBytes;
    ChannelLayout.SamplePeriodMs = h.SamplePeriodMs;
    ChannelLayout.StartMs = h.StartMs;
    ChannelLayout.StopMs = h.StopMs;
    // Brings decoded values up to the 15-bit scale: a resolution of 12 gives a shift of 3. The
    // parameter check above keeps the resolution within 1 to 15, so the shift is never negative.
    // DecodePiece applies it.
    ChannelLayout.LeftShift = 15 - params.Res;
    ChannelLayout.Range = entry.Range;
    ChannelLayout.Offset = entry.Offset;
    ChannelLayout.Units = entry.Units;
    ChannelLayout.Name = entry.Name;
    ChannelLayout.Preset = h.Preset;
    // Without a stored count it follows from the times, both ends being samples: 0 to 10 ms at 0.5
    // ms gives 20 steps and so 21 samples.
    double count = h.NSamp;
    if (h.NSamp <= 0 && h.SamplePeriodMs > 0.0)
        count = std::nearbyint((h.StopMs - h.StartMs) / h.SamplePeriodMs) + 1.0;
    // A stream cannot hold more samples than it has bits.
    const double most = static_cast<double>(fileBytes - h.HeaderBytes) * 8.0;
    // Clamped while still a double, because converting a value out of range to 32 bits is
    // undefined. A header that claims 1000000 samples over 100 bytes of stream gets 800.
    ChannelLayout.Count =
        std::isfinite(count) ? static_cast<std::int32_t>(std::clamp(count, 0.0, std::min(most, 2147483647.0)))
                             : 0;
    // The count's formula turned round, for a header without a usable stop time: 21 samples of 0.5
    // ms from 0 stop at 10 ms.
    if (ChannelLayout.StopMs <= ChannelLayout.StartMs && ChannelLayout.SamplePeriodMs > 0.0)
        ChannelLayout.StopMs =
            (static_cast<double>(ChannelLayout.Count) - 1.0) * ChannelLayout.SamplePeriodMs +
            ChannelLayout.StartMs;
    if (!Stream->Seek(h.HeaderBytes))
        return 0;
    // The decoder pulls its bytes through a plain pointer, starting where the seek above left the
    // stream. Stream must therefore stay the same object, and nothing else may move its position,
    // while the decoder is in use.
    TByteStream* stream = Stream.get();
    Decoder = std::make_unique<TAccDecoder>(params, [stream](std::uint8_t* buffer, std::int64_t bytes) {
        std::int64_t got = 0;
        stream->Read(buffer, bytes, got);
        return got;
    });
    Active = true;
    return 1;
}

// The last resort, for contents that neither the own header nor a foreign one explains. Channel
// and FailureTold are set for ReadDecodedPiece, which reports a failed read by channel.
std::int32_t TGetWave::ReadDecoded(std::int32_t channel)
{
    Decoded = TSndFileDecoder::Open(*Stream, channel);
    Channel = channel;
    FailureTold = false;
    if (!Decoded)
        return 0;
    const TDecodedFormat& format = Decoded->Format();
    FileFormat = TWaveFormat::Decoded;
    NChan = std::min(format.FileChannels, kMaxChannels);
    Res = 15;
    // Calibrated as the foreign formats without a calibration of their own are.
    ChannelLayout = TChannelLayout{};
    ChannelLayout.Count = format.Count;
    ChannelLayout.SamplePeriodMs = 1000.0 / format.RateHz;
    // The stop time is that of the last sample, not one period after it: 500 samples at 1000 Hz
    // stop at 499 ms.
    ChannelLayout.StopMs = (static_cast<double>(format.Count) - 1.0) * ChannelLayout.SamplePeriodMs;
    ChannelLayout.Units = "Volts";
    Active = true;
    return 1;
}

std::int32_t TGetWave::ReadForeign(std::span<const std::uint8_t> head, std::int32_t channel)
{
    const TForeignHeader foreign = ReadForeignHeader(head, *Stream, channel);
    if (foreign.Format == TWaveFormat::None)
        return ReadDecoded(channel);
    FileFormat = foreign.Format;
    NChan = foreign.NChan;
    Res = foreign.Res;
    // Format, channel count and resolution are already set, so the caller can still ask about a
    // known file that lacks this channel.
    if (!foreign.HasChannel)
        return 0;
    ChannelLayout = foreign.Layout;
    NextByte = ChannelLayout.DataStart;
    // No run is open yet: with SegmentLeft at 0, Gather asks NextRun for the first segment or
    // block before it takes a sample.
    NextSegment = 0;
    SegmentLeft = 0;
    NextBlock = ChannelLayout.DataStart;
    BlockSamples = 0;
    Active = true;
    return 1;
}

std::int32_t TGetWave::ReadTemplate(const THeaderTemplate& entry, std::int32_t channel)
{
    FileFormat = TWaveFormat::TemplateRaw;
    NChan = 1;
    // A template without a resolution counts as 15 bits.
    Res = std::clamp(entry.Res <= 0 ? 15 : entry.Res, 1, 16);
    if (channel != 1)
        return 0;
    ChannelLayout = TChannelLayout{};
    ChannelLayout.DataStart = 0;
    NextByte = 0;
    ChannelLayout.StrideWords = 1;
    // The whole file is samples, and an odd last byte is dropped: 2001 bytes give 1000 samples.
    ChannelLayout.Count = static_cast<std::int32_t>(
        std::min<std::int64_t>(Stream->Size() / 2, std::numeric_limits<std::int32_t>::max()));
    // Both shifts lead to the 15-bit scale: 16-bit data loses its lowest bit, 12-bit data moves up
    // by 3, and 15-bit data stays as it is.
    ChannelLayout.RightShift = Res > 15 ? Res - 15 : 0;
    ChannelLayout.LeftShift = Res < 15 ? 15 - Res : 0;
    ChannelLayout.BigEndian = entry.BigEndian;
    ChannelLayout.SamplePeriodMs = entry.SamplePeriodMs;
    if (ChannelLayout.SamplePeriodMs > 0.0)
        ChannelLayout.StopMs =
            (static_cast<double>(ChannelLayout.Count) - 1.0) * ChannelLayout.SamplePeriodMs;
    ChannelLayout.Range = entry.Range;
    ChannelLayout.Offset = entry.Offset;
    ChannelLayout.Units = entry.Units;
    ChannelLayout.Name = entry.ChannelName;
    ChannelLayout.Preset = entry.PresetName;
    Active = true;
    return 1;
}

void TGetWave::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    TWaveDescriptorC* out = New<TWaveDescriptorC>();
    out->SetCount(ChannelLayout.Count);
    out->SetFileName(FileName.c_str());
    out->SetUnits(ChannelLayout.Units.c_str());
    out->SetChannelName(ChannelLayout.Name.c_str());
    out->SetPresetName(ChannelLayout.Preset.c_str());
    out->SetStartTime(ChannelLayout.StartMs);
    // A file without a period passes none on: the descriptor keeps its default, so that no
    // time axis downstream divides by zero.
    if (ChannelLayout.SamplePeriodMs > 0.0)
        out->SetSamplePeriod(ChannelLayout.SamplePeriodMs);
    out->SetRange(ChannelLayout.Range);
    out->SetOffset(ChannelLayout.Offset);
    out->SetLog2Range(kDefaultLog2Range);
    // This reference belongs to the caller, who has to release it.
    out->AddRef();
    *descriptor = out;
}

// Returns whether more samples can follow. The channel argument is ignored, since a reader serves
// the one channel its header was read for. A null receiver is allowed: the samples are read,
// counted and dropped.
bool TGetWave::Deliver(IWaveReceiver* receiver, std::int32_t, std::int32_t count)
{
    if (!Active)
        return false;
    std::int32_t wanted = std::min(count, ChannelLayout.Count - Delivered);
    // The cast is done only when the receiver changes, as Deliver is called again and again with
    // the same one.
    if (receiver != Receiver.Get()) {
        Receiver = receiver;
        OwnReceiver = dynamic_cast<TWaveReceiver*>(receiver);
    }
    if (OwnReceiver != nullptr && PlainLayout())
        return FillInPlace(*OwnReceiver, wanted);
    while (wanted > 0) {
        const std::int32_t piece = std::min(wanted, kDeliverPiece);
        const std::int32_t got = Decoded   ? ReadDecodedPiece(piece)
                                 : Decoder ? DecodePiece(piece)
                                           : Gather(Piece.data(), piece);
        // The source ended before the promised count. Finishing here keeps later calls from asking
        // it again.
        if (got == 0) {
            Finish();
            return false;
        }
        Delivered += got;
        wanted -= got;
        if (receiver != nullptr)
            receiver->Receive(Piece.data(), kFormatRaw16, 1, got);
    }
    if (Delivered >= ChannelLayout.Count)
        Finish();
    return Active;
}

std::int32_t TGetWave::ReadDecodedPiece(std::int32_t n)
{
    const std::int32_t got = Decoded->Read(Piece.data(), n);
    // Told once per opened channel, though later pieces may meet the same failure. The samples
    // read before it are still returned and delivered.
    if (Decoded->ReadFailed() && !FailureTold) {
        FailureTold = true;
        if (Failures != nullptr)
            Failures->ReadFailed(FileName, Channel, Decoded->SamplesRead());
    }
    return got;
}

// True when the samples lie at one fixed stride from start to end, so that a position in the block
// is plain arithmetic. Segments, headed blocks and decoders have to go through the piece buffer.
bool TGetWave::PlainLayout() const
{
    return !Decoder && !Decoded && ChannelLayout.Segments.empty() && ChannelLayout.BlockBytes <= 0;
}

// After true, Block holds at least one whole sample at NextByte, which the callers' counting
// relies on. False means that no whole sample is left.
bool TGetWave::FindBlock()
{
    const std::int64_t sampleBytes = ChannelLayout.SampleBytes;
    if (Block && NextByte >= Block->Start &&
        NextByte + sampleBytes <= Block->Start + static_cast<std::int64_t>(Block->Bytes.size()))
        return true;
    // A reader that was never put in a group gets one of its own with a single block, so that the
    // code below can count on File.
    if (!File)
        JoinFile(std::make_shared<TFileChannels>(1));
    Block.reset(); // so that the cache may reuse it
    Block = File->Cache.Get(*Stream, NextByte);
    // A word cut by the end of the file is no sample.
    return Block && NextByte + sampleBytes <= Block->Start + static_cast<std::int64_t>(Block->Bytes.size());
}

// Copies take samples for each reader in Side out of Block into its window. The caller has made
// sure that they share one stride and that each has take samples left in the block and room for
// them. Nothing is advanced here.
void TGetWave::SpreadRun(std::int64_t take, std::int64_t strideBytes)
{
    // In file order, so that adjacent channels can be taken eight at a time.
    std::sort(Side.begin(), Side.end(),
              [](const TSideFill& a, const TSideFill& b) { return a.Reader->NextByte < b.Reader->NextByte; });
    const std::size_t channels = Side.size();
    const auto adjacentEight = [&](std::size_t first) {
        if (first + 8 > channels)
            return false;
        // Eight readers qualify only when their words follow one another without a gap, 2 bytes
        // apart, and need no conversion.
        for (std::size_t k = 0; k < 8; ++k) {
            const TGetWave& reader = *Side[first + k].Reader;
            if (!PlainWords(reader.ChannelLayout) ||
                reader.NextByte != Side[first].Reader->NextByte + 2 * static_cast<std::int64_t>(k))
                return false;
        }
        return true;
    };
    // A tile stays in the first-level cache while every channel takes its samples out of it,
    // so the block is read from memory once, not once per channel.
    constexpr std::int64_t kTileBytes = 16384;
    // A multiple of 8, so that whole tiles leave no remainder for the slower loop. A stride of 32
    // bytes gives 512 frames; one of 4096 bytes would give 0 and is raised to 8.
    const std::int64_t tileFrames = std::max<std::int64_t>(kTileBytes / strideBytes / 8 * 8, 8);
    const std::uint8_t* const bytes = Block->Bytes.data();
    const std::int64_t start = Block->Start;
    for (std::int64_t first = 0; first < take; first += tileFrames) {
        const std::int64_t n = std::min(tileFrames, take - first);
        const std::int64_t eights = n / 8 * 8;
        for (std::size_t i = 0; i < channels;) {
            const TGetWave& reader = *Side[i].Reader;
            const std::uint8_t* at = bytes + (reader.NextByte - start) + first * strideBytes;
            std::int64_t done = 0;
            std::size_t width = 1;
            if (adjacentEight(i)) {
                std::int16_t* out[8];
                for (std::size_t k = 0; k < 8; ++k)
                    out[k] = Side[i + k].Window.data() + first;
                for (; done < eights; done += 8)
                    SpreadEight(at + done * strideBytes, strideBytes, out, done);
                width = 8;
            }
            // Takes what SpreadEight left: of 20 frames it did 16, and the last 4 are converted
            // channel by channel. For a reader on its own done is 0, so this is the whole tile.
            for (std::size_t k = 0; k < width; ++k) {
                const TGetWave& each = *Side[i + k].Reader;
                ConvertLayout(each.ChannelLayout,
                              bytes + (each.NextByte - start) + (first + done) * strideBytes,
                              static_cast<std::int32_t>(n - done), Side[i + k].Window.data() + first + done);
            }
            i += width;
        }
    }
}

// Whether other can be filled in the same pass as this reader. Equal strides let one frame count
// advance both, and the receiver must hold exactly what was delivered, or its window would start
// at a different sample than NextByte.
bool TGetWave::FillsBeside(const TGetWave& other) const
{
    return &other != this && other.Active && other.OwnReceiver != nullptr && other.PlainLayout() &&
           other.ChannelLayout.StrideWords == ChannelLayout.StrideWords &&
           other.ChannelLayout.SampleBytes == ChannelLayout.SampleBytes &&
           other.OwnReceiver->GetFilled() == other.Delivered;
}

// The reader farthest behind this one, the first in the list among equals, or null. File must be
// set.
TGetWave* TGetWave::Laggard() const
{
    TGetWave* laggard = nullptr;
    for (TGetWave* other : File->Readers)
        if (FillsBeside(*other) && other->Delivered < Delivered &&
            (laggard == nullptr || other->Delivered < laggard->Delivered))
            laggard = other;
    return laggard;
}

// Writes up to wanted samples into the receiver's own memory and takes siblings at the same sample
// along. A pass also ends once it has filled about kPassSamples over its channels, so true with
// fewer samples than wanted is normal and the caller asks again.
bool TGetWave::FillInPlace(TWaveReceiver& receiver, std::int32_t wanted)
{
    const std::int64_t sampleBytes = ChannelLayout.SampleBytes;
    const std::int64_t strideBytes = sampleBytes * ChannelLayout.StrideWords;
    // Channels being filled that lag behind this one catch up first, so that from here on one
    // pass serves them all: a channel that ran ahead would otherwise read the file on its own.
    if (File) {
        std::int64_t budget = kPassSamples;
        // Held while it fills: an image that drops its pipe may take the reader with it.
        for (TRef<TGetWave> laggard = Laggard(); laggard && budget > 0; laggard = Laggard()) {
            const std::int32_t before = laggard->Delivered;
            // At most the gap, so that the laggard ends level with this reader and not ahead of
            // it.
            const auto share = static_cast<std::int32_t>(std::min<std::int64_t>(Delivered - before, budget));
            // Being the farthest behind, it finds no laggard of its own, so the call goes only one
            // level deep.
            laggard->FillInPlace(*laggard->OwnReceiver, share);
            // Without progress the same laggard would be chosen for ever.
            if (laggard->Delivered == before)
                break;
            budget -= laggard->LastPassSamples;
        }
    }
    LastPassSamples = 0;
    bool ended = false;
    while (wanted > 0 && LastPassSamples < kPassSamples) {
        const std::span<std::int16_t> own = receiver.FillWindow();
        if (own.empty() || !FindBlock()) {
            ended = true;
            break;
        }
        const std::int64_t blockEnd = Block->Start + static_cast<std::int64_t>(Block->Bytes.size());
        // The last sample needs only its own bytes, not a whole stride: with 100 bytes left,
        // 2-byte samples and a stride of 8, samples start at 0, 8 ... 96, and (100 - 2) / 8 + 1
        // gives 13.
        const std::int64_t inBlock = (blockEnd - NextByte - sampleBytes) / strideBytes + 1;
        auto take = static_cast<std::int32_t>(
            std::min({static_cast<std::int64_t>(wanted), inBlock, static_cast<std::int64_t>(own.size())}));
        // The siblings that stand at the same sample and have room for the whole run, held
        // while they are filled (making a sibling's window may make its image drop it).
        Side.clear();
        Side.push_back({this, own});
        // The walk goes over a copy because a reader that is dropped takes itself out of Readers,
        // which would upset a loop over the list itself.
        Held.assign(File->Readers.begin(), File->Readers.end());
        for (const TRef<TGetWave>& other : Held) {
            // A sibling must stand at the same sample and own the whole run within this block. One
            // that falls short is left out and catches up later as a laggard.
            if (!FillsBeside(*other) || other->Delivered != Delivered || other->NextByte < Block->Start ||
                other->ChannelLayout.Count - other->Delivered < take ||
                (blockEnd - other->NextByte - sampleBytes) / strideBytes + 1 < take)
                continue;
            // Active is tested again after the call, since asking for the window can reach code
            // that ends the reader.
            const std::span<std::int16_t> window = other->OwnReceiver->FillWindow();
            if (static_cast<std::int64_t>(window.size()) >= take && other->Active)
                Side.push_back({other.Get(), window});
        }
        // A pass over many channels stops at its share of the budget: the rest comes with the
        // next ask, so that a paced step stays short.
        if (Side.size() > 1)
            take = static_cast<std::int32_t>(std::min<std::int64_t>(
                take, std::max<std::int64_t>((kPassSamples - LastPassSamples) / std::ssize(Side), 1)));
        // Has to come before the positions move: SpreadRun computes its addresses from each
        // reader's NextByte.
        SpreadRun(take, strideBytes);
        // Counted over all channels: 1000 frames for 4 channels use up 4000.
        LastPassSamples += take * std::ssize(Side);
        for (const TSideFill& side : Side) {
            TGetWave& reader = *side.Reader;
            reader.NextByte += take * strideBytes;
            reader.Delivered += take;
            reader.OwnReceiver->Advance(take);
            // A sibling that is complete is finished here, as this call is not its own. This
            // reader waits until after the loop, because Finish closes the stream.
            if (&reader != this && reader.Delivered >= reader.ChannelLayout.Count)
                reader.Finish();
        }
        // Side goes first: it points to readers that may vanish when Held lets go of them.
        Side.clear();
        Held.clear();
        wanted -= take;
    }
    // The next fill starts at the next block, most likely: letting this one go lets the cache
    // read that into the same memory instead of fresh memory.
    Block.reset();
    if (ended || Delivered >= ChannelLayout.Count)
        Finish();
    return Active;
}

std::int32_t TGetWave::DecodePiece(std::int32_t n)
{
    const std::int32_t got = Decoder->Decode(Piece.data(), n);
    const std::int32_t shift = ChannelLayout.LeftShift;
    // The decoded values are scaled up by multiplying, and held at the 16-bit limits: with a shift
    // of 3, a value of 4096 becomes 32768 and is stored as 32767.
    if (shift > 0)
        for (std::int32_t i = 0; i < got; ++i)
            Piece[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp(
                static_cast<std::int32_t>(Piece[static_cast<std::size_t>(i)]) * (1 << shift), -32768, 32767));
    return got;
}

void TGetWave::Finish()
{
    Active = false;
    if (Stream)
        Stream->Close();
}

// Opens the next run of evenly spaced samples for Gather: either the next listed segment, which
// may bring its own stride, or the next block of fixed size, whose samples follow an 8-byte head.
// False when there is none.
bool TGetWave::NextRun()
{
    if (ChannelLayout.BlockBytes <= 0) {
        if (NextSegment >= ChannelLayout.Segments.size())
            return false;
        const TDataSegment& segment = ChannelLayout.Segments[NextSegment++];
        NextByte = segment.Start;
        ChannelLayout.StrideWords = segment.StrideWords;
        SegmentLeft = segment.Count;
        return true;
    }
    std::uint8_t head[4] = {};
    std::int64_t got = 0;
    if (NextBlock + 8 > Stream->Size() || !Stream->Seek(NextBlock))
        return false;
    Stream->Read(head, 4, got);
    if (got != 4)
        return false;
    // The count is stored with its highest byte first.
    const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(head[0]) << 24 |
                                                 static_cast<std::uint32_t>(head[1]) << 16 |
                                                 static_cast<std::uint32_t>(head[2]) << 8 | head[3]);
    // A negative count leaves that of the block before in force. The limit below then keeps the
    // run inside its block: 1024 bytes hold at most (1024 - 8) / 2 = 508 samples.
    if (count >= 0)
        BlockSamples = count;
    // A count beyond its block would read the next block's head as samples.
    SegmentLeft = std::min<std::int64_t>(BlockSamples, (ChannelLayout.BlockBytes - 8) / 2);
    NextByte = NextBlock + 8;
    // Moves on by the full block size whatever the count was, so a short block does not shift the
    // ones after it.
    NextBlock += ChannelLayout.BlockBytes;
    return true;
}

std::int32_t TGetWave::Gather(std::int16_t* out, std::int32_t n)
{
    if (ChannelLayout.Segments.empty() && ChannelLayout.BlockBytes <= 0)
        return GatherRun(out, n);
    std::int32_t got = 0;
    while (got < n) {
        // Goes round again after opening a run, because a run may hold no samples at all.
        if (SegmentLeft == 0) {
            if (!NextRun())
                break;
            continue;
        }
        const std::int32_t take =
            GatherRun(out + got, static_cast<std::int32_t>(std::min<std::int64_t>(n - got, SegmentLeft)));
        // The file ended inside a run. Both ways of finding a next run are set past their end, so
        // that later calls get nothing. The block position is only half the largest value, so that
        // NextRun can add 8 without overflow.
        if (take == 0) {
            NextSegment = ChannelLayout.Segments.size();
            NextBlock = std::numeric_limits<std::int64_t>::max() / 2;
            SegmentLeft = 0;
            break;
        }
        got += take;
        SegmentLeft -= take;
    }
    return got;
}

// Takes samples at one stride across as many blocks as needed; fewer than n means the file ended.
std::int32_t TGetWave::GatherRun(std::int16_t* out, std::int32_t n)
{
    const std::int64_t strideBytes = ChannelLayout.SampleBytes * ChannelLayout.StrideWords;
    std::int32_t got = 0;
    while (got < n && FindBlock()) {
        const std::int64_t offset = NextByte - Block->Start;
        const std::int64_t words =
            (static_cast<std::int64_t>(Block->Bytes.size()) - offset - ChannelLayout.SampleBytes) /
                strideBytes +
            1;
        const std::int32_t take = static_cast<std::int32_t>(std::min<std::int64_t>(n - got, words));
        ConvertLayout(ChannelLayout, Block->Bytes.data() + offset, take, out + got);
        // This may step beyond the block, or over a whole gap; FindBlock then fetches the block
        // that holds the new position.
        NextByte += take * strideBytes;
        got += take;
    }
    return got;
}

// Visits each channel of the file, then of the files it links to. Fails only when the first file
// cannot be opened; after that the status is 0, even if a later file or channel ends the walk
// early.
std::int32_t WalkWaveFile(const std::string& name, const TWaveReadEnv& env, const TChannelVisitor& visit)
{
    if (name.empty() || env.Opener == nullptr)
        return kWaveStatusFailed;
    std::int32_t status = kWaveStatusFailed;
    std::vector<std::string> visited;
    std::string current = name;
    while (static_cast<std::int32_t>(visited.size()) < kMaxLinkedFiles) {
        // A chain that leads back to a file already read would read it forever.
        if (std::find(visited.begin(), visited.end(), current) != visited.end())
            break;
        visited.push_back(current);
        std::string link;
        std::shared_ptr<TFileChannels> file;
        for (std::int32_t channel = 1;; ++channel) {
            // Each channel gets a stream of its own, because a finished reader closes its stream
            // while its siblings may still be reading.
            std::unique_ptr<TByteStream> stream = env.Opener->Open(current);
            if (!stream)
                return status;
            status = 0;
            TRef<TGetWave> reader = New<TGetWave>(std::move(stream), current, env.Templates, file);
            reader->TellFailuresTo(env.Failures);
            // Also ends the walk for a stand-alone header, which answers 2 and has no channels to
            // show.
            if (reader->ReadHeader(channel) != 1)
                return status;
            if (!file) {
                // Later channels of the file share the first one's blocks and passes.
                file = std::make_shared<TFileChannels>(reader->FileChannelCount());
                reader->JoinFile(file);
            }
            if (!visit(*reader, channel))
                return status;
            if (channel >= reader->FileChannelCount()) {
                link = reader->LinkExt();
                break;
            }
        }
        // The link is text out of the file, so it is checked before it becomes part of a file
        // name.
        if (link.empty() || !IsSafeExtension(link))
            break;
        // Every link names its file from the first file's name: a.wav, a.wav.2, a.wav.3, ...
        current = WithExtension(name, link);
    }
    return status;
}

std::int32_t ReadWaveFile(IMultiWaveObj* channels, const std::string& name, bool append,
                          const TWaveReadEnv& env)
{
    if (channels == nullptr)
        return kWaveStatusFailed;
    std::int32_t bits = 0;
    // The old set is replaced only once a first channel has been read, so a file that fails leaves
    // it alone. Setting append then makes the remaining channels join the new set.
    const std::int32_t status = WalkWaveFile(name, env, [&](TGetWave& reader, std::int32_t channel) {
        IWaveObj* target = nullptr;
        if (append) {
            target = channels->AddChannel(channels->GetChannel(1));
            bits |= kWaveStatusRead;
        } else {
            target = channels->BeginNew();
            bits |= kWaveStatusRead | kWaveStatusNewSet;
            append = true;
        }
        // A set that refuses a channel (32 held, or the shown data may not go) ends the read.
        if (target == nullptr)
            return false;
        target->SetSource(&reader, channel, true);
        return true;
    });
    // A failure is returned as it is, since adding bits would change its value. A result of 0
    // means that the file was opened but gave no channel.
    return status < 0 ? status : status | bits;
}

std::int32_t OpenWaveByName(IMultiWaveObj* channels, const std::string& name, const TWaveReadEnv& env)
{
    const std::int32_t status = ReadWaveFile(channels, name, false, env);
    // Only a file that opened without giving a channel is tried as a synthesis script; a failed
    // open is returned as it is.
    return status == 0 ? RunSynthesisScript(channels, name, false, env) : status;
}

std::int32_t AddWaveByName(IMultiWaveObj* channels, const std::string& name, const TWaveReadEnv& env)
{
    const std::int32_t status = ReadWaveFile(channels, name, true, env);
    return status == 0 ? RunSynthesisScript(channels, name, true, env) : status;
}

bool RegisterHeaderTemplate(const std::string& name, const TWaveReadEnv& env)
{
    if (name.empty() || env.Opener == nullptr)
        return false;
    std::unique_ptr<TByteStream> stream = env.Opener->Open(name);
    if (!stream)
        return false;
    // Detection only: a template must not decide whether a header is a header.
    TRef<TGetWave> reader = New<TGetWave>(std::move(stream), name, nullptr);
    // Only a stand-alone header becomes a template; a file with samples of its own is refused.
    if (reader->ReadHeader(1) != 2)
        return false;
    // Without a list to add to, the answer still tells whether the file is such a header.
    if (env.Templates == nullptr)
        return true;
    const TAsciiHeader& header = reader->Header();
    const THeaderChannel& first = header.Channels[0];
    THeaderTemplate entry;
    // Filed under the header's base name, the key that Find later makes from the extension of a
    // data file. The calibration and names come from the header's first channel, matching
    // ReadTemplate, which offers one channel.
    entry.Key = TemplateKeyOfBaseName(name);
    entry.Units = first.Units;
    entry.ChannelName = first.Name;
    entry.PresetName = header.Preset;
    entry.ChannelCount = header.NChan;
    entry.Res = header.Res;
    entry.SamplePeriodMs = ChannelPeriodMs(header, 1);
    entry.Range = first.Range;
    entry.Offset = first.Offset;
    entry.BigEndian = header.BigEndian;
    env.Templates->Add(std::move(entry));
    return true;
}

} // namespace vk27
