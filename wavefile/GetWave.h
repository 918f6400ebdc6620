// The one wave reader: TGetWave reads one channel of a file as a pipe over a sliding buffer;
// header templates make headerless files readable; ReadWaveFile gives every channel of a file
// (and of the files linked to it) to the multichannel set, and the set's open operations and
// the open dispatch's header step are built on it.
#pragma once

#include "wave/WaveDef.h"
#include "wavefile/BlockCache.h"
#include "wavefile/ByteStream.h"
#include "wavefile/SndFileIn.h"
#include "wavefile/WFileHdr.h"
#include "wavefile/WFileIn.h"
#include "wavefile/WaveCodec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vk27 {

/// Status of ReadWaveFile and RunSynthesisScript.
inline constexpr std::int32_t kWaveStatusFailed = static_cast<std::int32_t>(0x80000000u); ///< not opened
inline constexpr std::int32_t kWaveStatusRead = 0x40000000;   ///< channels were read
inline constexpr std::int32_t kWaveStatusScript = 0x20000000; ///< a synthesis script ran
inline constexpr std::int32_t kWaveStatusNewSet = 0x10000000; ///< a new set was begun

inline constexpr std::int32_t kMaxHeaderTemplates = 64;
/// A link chain visits at most this many files (each gives the set at least one channel).
inline constexpr std::int32_t kMaxLinkedFiles = kMaxChannels;

/// The calibration that a stand-alone header gives to headerless files of one extension.
struct THeaderTemplate {
    std::string Key; ///< "." and the upper-cased base name of the header file
    std::string Units;
    std::string ChannelName;
    std::string PresetName;
    std::int32_t ChannelCount = 1;
    std::int32_t Res = 15;
    double SamplePeriodMs = 0.0;
    double Range = 20.0;
    double Offset = 0.0;
    bool BigEndian = false;
};

/// At most 64 templates, only ever added; a lookup takes the newest match.
class THeaderTemplates {
public:
    /// False, and nothing added, when the table is full.
    bool Add(THeaderTemplate entry);
    /// The newest template whose key is "." + the upper-cased extension of fileName; nil when none.
    const THeaderTemplate* Find(std::string_view fileName) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }

private:
    std::vector<THeaderTemplate> Entries;
};

/// "." + the upper-cased extension of the last element of fileName; "" without an extension.
[[nodiscard]] std::string TemplateKeyOfExtension(std::string_view fileName);

/// Where the reader finds files and templates. The program uses one for the whole run.
/// Told when the data of a file fails while it is read, after the file opened: what was read
/// before stays, and the rest of the channel reads as zeros.
class EReadFailure {
public:
    /// Once per reader: channel (1-based) of fileName failed after its first `readSamples`.
    virtual void ReadFailed(const std::string& fileName, std::int32_t channel, std::int32_t readSamples) = 0;

protected:
    ~EReadFailure() = default;
};

struct TWaveReadEnv {
    EStreamOpener* Opener = nullptr;
    THeaderTemplates* Templates = nullptr;
    EReadFailure* Failures = nullptr; ///< null: failures are not told
};

/// The program's files and its template table, which lives for the whole run.
TWaveReadEnv& DefaultWaveReadEnv();

class TGetWave;
class TWaveReceiver;

/// The channels of one file read side by side: the blocks they share, and their readers, so
/// that one pass over a block fills every channel whose image is being filled. The channels of
/// one file fill on one thread at a time (images fill on the thread that asks: the
/// user-interface thread); only the blocks may be fetched from several.
struct TFileChannels {
    explicit TFileChannels(std::int32_t channels) : Cache(channels) {}

    TBlockCache Cache;
    std::vector<TGetWave*> Readers; ///< not counted: each reader leaves as it goes
};

/// Reads one channel of one file. Lives as long as the image that pulls from it; closes its
/// file when its data ends.
class TGetWave : public IWavePipe {
public:
    /// Samples passed to a receiver in one call.
    static constexpr std::int32_t kDeliverPiece = 1024;
    /// Samples one Deliver writes into the channels being filled side by side, at most (past the
    /// first run); a channel read alone gets all it asks for. A plot's paced step that fills the
    /// channels of a file then costs about what its scan of 32768 samples does.
    static constexpr std::int64_t kPassSamples = 1 << 17;

    /// Takes the stream of the file named fileName; templates may be nil. The readers of
    /// the channels of one file may share file; nil gives the reader blocks of its own.
    TGetWave(std::unique_ptr<TByteStream> stream, std::string fileName, const THeaderTemplates* templates,
             std::shared_ptr<TFileChannels> file = nullptr);

    /// 1 when the file provides channel (1-based), 2 when it is a stand-alone header, 0
    /// otherwise. Positions the reader at the channel's first sample.
    std::int32_t ReadHeader(std::int32_t channel);

    /// 3: count, file name, units, channel name, preset name, start, period, range, offset;
    /// log2Range 15.
    void GetDescriptor(IWaveDescriptorC** descriptor) override;
    /// 4: up to count samples as 15-bit raw values; false once the data has ended (the file
    /// is then closed). An image of our own gets its samples written in place, and so does
    /// every other channel of the file that is being filled up to the same sample (then fewer
    /// than count may come: kPassSamples in all); any other receiver gets them in pieces of
    /// kDeliverPiece.
    bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) override;
    void SetHold(bool) override {} // 5: a file keeps its samples anyway

    /// The file whose blocks and channels this reader shares from now on.
    void JoinFile(std::shared_ptr<TFileChannels> file);

    TWaveFormat Format() const { return FileFormat; }
    const std::string& FileNameText() const { return FileName; }
    std::int32_t FileChannelCount() const { return NChan; }
    const std::string& LinkExt() const { return Link; }
    const TChannelLayout& Layout() const { return ChannelLayout; }
    const TAsciiHeader& Header() const { return AsciiHeader; }
    std::int32_t Resolution() const { return Res; }
    bool IsActive() const { return Active; }
    /// Where a failure of the data after the file opened is told (null: nowhere).
    void TellFailuresTo(EReadFailure* failures) { Failures = failures; }
    /// What libsndfile found, for a file of format Decoded; null otherwise.
    const TSndFileDecoder* DecodedFile() const { return Decoded.get(); }

protected:
    ~TGetWave();

private:
    /// What one pass over a block writes for one channel.
    struct TSideFill {
        TGetWave* Reader;
        std::span<std::int16_t> Window;
    };

    /// Deliver's in-place form over the file's blocks: whole runs of frames for this channel
    /// and its siblings. Returns whether data remains.
    bool FillInPlace(TWaveReceiver& receiver, std::int32_t wanted);
    /// Whether other is a channel of the file being filled that a pass of this one can fill.
    bool FillsBeside(const TGetWave& other) const;
    /// The channel being filled beside this one that is furthest behind it; nil when none is.
    TGetWave* Laggard() const;
    /// take frames from NextByte on (in Block) into the windows of Side, in one pass.
    void SpreadRun(std::int64_t take, std::int64_t strideBytes);
    /// Whether the next samples lie in plain runs of words of a block (not chunked, not
    /// blocked, not compressed).
    bool PlainLayout() const;
    /// The block holding the next sample, read when needed; false at the end of the file.
    bool FindBlock();
    std::int32_t ReadTemplate(const THeaderTemplate& entry, std::int32_t channel);
    std::int32_t ReadForeign(std::span<const std::uint8_t> head, std::int32_t channel);
    std::int32_t ReadCompressed(std::int32_t channel, std::int64_t fileBytes);
    std::int32_t ReadDecoded(std::int32_t channel);
    /// Up to n samples of a file libsndfile reads into Piece; tells a failure of its data once.
    std::int32_t ReadDecodedPiece(std::int32_t n);
    /// Up to n decoded samples into Piece, shifted back to 15 bits.
    std::int32_t DecodePiece(std::int32_t n);
    /// Up to n samples into out; fewer at the end of the file.
    std::int32_t Gather(std::int16_t* out, std::int32_t n);
    /// Moves to the next run of a chunked or blocked layout; false after the last.
    bool NextRun();
    /// Up to n samples from NextByte on, StrideWords apart.
    std::int32_t GatherRun(std::int16_t* out, std::int32_t n);
    void Finish();

    std::unique_ptr<TByteStream> Stream;
    std::string FileName;
    const THeaderTemplates* Templates;
    TWaveFormat FileFormat = TWaveFormat::None;
    TAsciiHeader AsciiHeader;
    TChannelLayout ChannelLayout;
    std::string Link;
    std::int32_t NChan = 0;
    std::int32_t Res = 15;
    std::int32_t Delivered = 0;
    bool Active = false;

    std::shared_ptr<TFileChannels> File;
    TRef<IWaveReceiver> Receiver;            // the last to ask: siblings fill it beside theirs
    TWaveReceiver* OwnReceiver = nullptr;    // the same, when it is an image's own
    std::vector<TSideFill> Side;             // scratch of FillInPlace, kept to avoid allocating
    std::vector<TRef<TGetWave>> Held;        // the same: the file's readers during one pass
    std::int64_t LastPassSamples = 0;        // written by the last FillInPlace, all channels
    std::shared_ptr<const TFileBlock> Block; // the block the next sample was last found in
    std::int64_t NextByte = 0;               // file position of the next sample
    std::size_t NextSegment = 0;             // of a chunked layout: the run after the current one
    std::int64_t SegmentLeft = 0;            // samples left in the current run
    std::int64_t NextBlock = 0;              // of a blocked layout: file position of the next block
    std::int32_t BlockSamples = 0;           // of a blocked layout: the last block's count
    std::array<std::int16_t, kDeliverPiece> Piece{};
    std::unique_ptr<TAccDecoder> Decoder;     // compressed files only
    std::unique_ptr<TSndFileDecoder> Decoded; // files only libsndfile reads
    EReadFailure* Failures = nullptr;
    std::int32_t Channel = 0;
    bool FailureTold = false;
};

/// Per channel of a file (and its linked files) that ReadHeader accepts: the reader,
/// positioned, and the channel's number within its file. Returning false stops the walk.
using TChannelVisitor = std::function<bool(TGetWave& reader, std::int32_t channel)>;

/// Walks the channels of name and of the files its `link_ext=` entries name, in order. Each
/// link replaces the extension of name itself (a.wav, a.wav.2, a.wav.3), never of the file
/// before it. A link is followed only when it is a plain extension, never to a file already
/// visited, and at most kMaxLinkedFiles files deep. Returns kWaveStatusFailed when name could not
/// be opened, else 0.
std::int32_t WalkWaveFile(const std::string& name, const TWaveReadEnv& env, const TChannelVisitor& visit);

/// Reads every channel of name (and of its linked files) into the set: status
/// kWaveStatusFailed when the file cannot be opened, 0 when it opened but gave no channel,
/// else kWaveStatusRead (and kWaveStatusNewSet when a new set was begun). Stops when the set
/// refuses a channel.
std::int32_t ReadWaveFile(IMultiWaveObj* channels, const std::string& name, bool append,
                          const TWaveReadEnv& env = DefaultWaveReadEnv());

/// ReadWaveFile with append false (true); a status of exactly 0 tries the file as a synthesis
/// script with the same append flag.
std::int32_t OpenWaveByName(IMultiWaveObj* channels, const std::string& name,
                            const TWaveReadEnv& env = DefaultWaveReadEnv());
std::int32_t AddWaveByName(IMultiWaveObj* channels, const std::string& name,
                           const TWaveReadEnv& env = DefaultWaveReadEnv());

/// The OpenHeader step: whether name is a stand-alone header. When it is and fewer than 64
/// templates exist, its channel 1 becomes the template for files whose extension is the
/// header's base name.
bool RegisterHeaderTemplate(const std::string& name, const TWaveReadEnv& env = DefaultWaveReadEnv());

} // namespace vk27
