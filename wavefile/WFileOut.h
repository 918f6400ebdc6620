// The one wave writer: a file with a word buffer, a header in one of the formats, interleaved
// 16-bit samples appended in pieces, and a close that settles the sample count. The file is
// written where no name shows it and put in place of the target only when every byte went out
// (FileReplace.h), so a failed or killed save leaves the old file whole, and a file still being
// read lazily (the shown wave) keeps its bytes until its readers close it.
#pragma once

#include "text/FileReplace.h"
#include "wavefile/WFileHdr.h"
#include "wavefile/WaveCodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vk27 {

/// Format numbers of the Save and Export dialogs and of the automation's export.
enum class TWaveFileFormat : std::int32_t { Own = 0, Compressed = 1, Riff = 2, Sphere = 3, Headerless = 4 };

/// The extension a file of format gets, with its dot: ".acc" (1), ".raw" (4), else ".wav".
[[nodiscard]] const char* FormatExtension(std::int32_t format);

/// Which header the writer put first.
enum class TWriterKind { None, Headerless, Own, Compressed, Sphere, Riff };

/// Bytes of the word buffer every caller gives the writer.
inline constexpr std::int32_t kWriterBufferBytes = 16384;
/// Words of the interleave buffer of WriteGroup.
inline constexpr std::int32_t kInterleaveWords = 8192;
/// A RIFF file cannot say more bytes than its 32-bit sizes hold.
inline constexpr std::uint64_t kMaxRiffBytes = 0xFFFFFFFFull;

class TWaveWriter {
public:
    TWaveWriter() = default;
    TWaveWriter(const TWaveWriter&) = delete;
    TWaveWriter& operator=(const TWaveWriter&) = delete;
    /// A writer never closed leaves the target as it was.
    ~TWaveWriter() { Abandon(); }

    /// Creates the file that will replace fileName (or the file it links to); buffer holds
    /// bytes / 2 words (at least one frame of every channel). False when the file cannot be
    /// created.
    [[nodiscard]] bool OpenWriter(const std::string& fileName, std::int16_t* buffer, std::int32_t bytes);

    /// Header writers: each announces group.SampleCount frames of group.Channels.size()
    /// channels. False (and the writer failed) when the group is empty, the buffer cannot
    /// hold one frame, or the header cannot say it: own entries that do not fit 4096 bytes, a
    /// RIFF file beyond 4 GiB.
    [[nodiscard]] bool WriteOwnHeader(const THeaderWriteGroup& group, std::string_view linkExt);
    [[nodiscard]] bool WriteRiffHeader(const THeaderWriteGroup& group);
    [[nodiscard]] bool WriteSphereHeader(const THeaderWriteGroup& group);
    [[nodiscard]] bool WriteNoHeader(const THeaderWriteGroup& group);
    /// The compressed header (one channel) with the system's codec parameters, dropping
    /// droppedBits low bits of every sample (division truncating toward zero).
    [[nodiscard]] bool WriteCompressedHeader(const THeaderWriteGroup& group, std::string_view linkExt,
                                             std::int32_t droppedBits);

    /// Appends count interleaved frames of raw samples (shifted for the kind; RIFF saturates
    /// what does not fit after its shift). Does nothing once the writer has failed.
    void WriteFrames(const std::int16_t* frames, std::int32_t count);

    /// Writes what the buffer holds, pads with zero frames up to the count announced and
    /// writes the header again when the count differs; the file stays where no one sees it
    /// (File()) until it is put in place. False when any of it failed.
    [[nodiscard]] bool FinishWriter();
    /// FinishWriter, then the file takes the place of its target. False when any of it
    /// failed: the target is then as it was before OpenWriter.
    [[nodiscard]] bool CloseWriter();

    /// Drops the file; the target stays as it was.
    void Abandon() { File.Abandon(); }

    bool IsOpen() const { return File.IsOpen(); }
    bool Failed() const { return Error; }
    /// Why the writer failed, in a few words.
    const std::string& Why() const { return File.Why(); }
    TReplacingFile& Pending() { return File; }
    TWriterKind Kind() const { return WriterKind; }
    std::int32_t Announced() const { return AnnouncedFrames; }
    std::int32_t Written() const { return WrittenFrames; }
    std::int32_t Channels() const { return ChannelCount; }
    std::int32_t LeftShift() const { return Shift; }
    std::int32_t RightShift() const { return Dropped; }
    /// Buffer flushes so far: the pieces in which the samples went out.
    std::int32_t Flushes() const { return FlushCount; }

private:
    bool Begin(const THeaderWriteGroup& group, TWriterKind kind, std::int32_t leftShift);
    bool Fail(const std::string& why);
    bool HeaderBytesFor(std::int32_t frames, std::string& bytes);
    bool WriteAll(const void* bytes, std::int64_t count);
    bool WriteAt(std::int64_t position, const void* bytes, std::int64_t count);
    void Flush();
    void DrainEncoder();

    TReplacingFile File;
    std::int16_t* Buffer = nullptr;
    std::int32_t Capacity = 0; // words
    std::int32_t Used = 0;
    std::int32_t AnnouncedFrames = 0;
    std::int32_t WrittenFrames = 0;
    std::int32_t ChannelCount = 0;
    std::int32_t Shift = 0;
    std::int32_t FlushCount = 0;
    TWriterKind WriterKind = TWriterKind::None;
    bool Error = false;
    THeaderWriteGroup Group;
    std::string Link;
    std::int64_t HeaderSize = 0;
    std::int32_t Dropped = 0;
    THeaderCompression Compression;
    std::unique_ptr<TAccEncoder> Encoder;
};

/// The RIFF header of 44 bytes for frames of group; false beyond 4 GiB or for a sample period
/// that gives no whole rate of 1 Hz or more.
[[nodiscard]] bool BuildRiffHeader(const THeaderWriteGroup& group, std::int32_t frames, std::string& bytes);
/// The 1024-byte SPHERE header for frames of group; false as for RIFF for the rate.
[[nodiscard]] bool BuildSphereHeader(const THeaderWriteGroup& group, std::int32_t frames, std::string& bytes);
/// Why a header that says its rate in whole Hz (RIFF, SPHERE) cannot describe group; empty when
/// it can.
[[nodiscard]] std::string RateProblem(const THeaderWriteGroup& group, std::string_view formatName);

} // namespace vk27
