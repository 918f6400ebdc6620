/*
 * Saves a set of channel images as one or more wave files. SaveWaveChannels hands over to SaveAll,
 * which cuts the channels into runs that can share one header, and WriteGroup turns each run into
 * a file by filling the images, writing the header and interleaving the samples. Files after the
 * first take numbered extensions. The finished writers keep their results pending until
 * ReplaceFiles puts the whole set in place, and an unabridged fresh recording then has its
 * channels named after the files. RecordingOf collects the converter resolutions that decide how
 * many low bits a compressed file drops.
 */
#include "wavefile/SaveWave.h"

#include "acquisition/PreDef.h"
#include "text/FileReplace.h"
#include "text/PathName.h"
#include "text/StrDef.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vk27 {
namespace {

// Calls one of the image's text getters through a member pointer. The buffer starts zeroed, so a
// getter that writes nothing yields an empty string.
std::string Text(IWaveImg& image, void (IWaveImg::*getter)(char*, std::int32_t))
{
    char buffer[kStrLineLength] = {};
    (image.*getter)(buffer, kStrLineLength);
    return buffer;
}

/// Fills image up to count samples as far as its pipe gives them.
void FillTo(IWaveImg& image, std::int32_t count)
{
    // One Fill may bring fewer samples than asked, hence the loop. It ends early when a call adds
    // nothing or reports that the data is over, so callers cannot assume that count was reached.
    while (image.GetFilled() < count) {
        const std::int32_t before = image.GetFilled();
        const bool held = image.Fill(count - before);
        if (image.GetFilled() <= before || (!held && image.GetFilled() < count))
            break;
    }
}

// Needs count of at least 1, because the first image supplies the values shared by the whole
// header. SaveAll therefore groups channels with equal sample count, period and range exponent;
// name, units, range and offset are kept per channel.
THeaderWriteGroup GroupOf(IWaveImg* const* images, std::int32_t count, std::int32_t frames)
{
    THeaderWriteGroup group;
    IWaveImg& first = *images[0];
    group.SampleCount = frames;
    group.Log2Range = first.GetLog2Range();
    group.SamplePeriodMs = first.GetSamplePeriod();
    group.StartMs = first.GetStartTime();
    group.Preset = Text(first, &IWaveImg::GetPresetName);
    for (std::int32_t j = 0; j < count; ++j) {
        IWaveImg& image = *images[j];
        THeaderWriteChannel channel;
        channel.Name = Text(image, &IWaveImg::GetChannelName);
        channel.Units = Text(image, &IWaveImg::GetUnits);
        channel.Range = image.GetRange();
        channel.Offset = image.GetOffset();
        group.Channels.push_back(std::move(channel));
    }
    return group;
}

/// An index of channel 1's object as an index of an image of periodMs.
std::int32_t ToImageIndex(std::int32_t index, double objectPeriodMs, double imagePeriodMs)
{
    // The negated comparisons also catch NaN, so the division below never sees an unusable period.
    if (!(objectPeriodMs > 0.0) || !(imagePeriodMs > 0.0) || objectPeriodMs == imagePeriodMs)
        return index;
    // Index 1000 at 0.1 ms becomes 2000 in an image sampled every 0.05 ms. The clamp keeps the
    // conversion to 32 bits defined; a negative result stays recognisable as -1 at the lowest.
    const double scaled = std::nearbyint(static_cast<double>(index) * objectPeriodMs / imagePeriodMs);
    return static_cast<std::int32_t>(
        std::clamp(scaled, -1.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// Works in two phases: write every group to a pending file, then replace them together. Any
// failure returns before the replacement, with the reason in why.
bool SaveAll(IMultiWaveObj& channels, const std::string& name, std::int32_t formatNumber,
             const TSaveRecording& recordingIn, std::string& why)
{
    const std::int32_t n = std::min(channels.GetChannelCount(), kMaxChannels);
    // The range test comes before the cast, so any number outside 0 to 4 selects the own format.
    const TWaveFileFormat format = formatNumber >= 0 && formatNumber <= 4
                                       ? static_cast<TWaveFileFormat>(formatNumber)
                                       : TWaveFileFormat::Own;
    IWaveObj* reference = channels.GetChannel(1);
    if (name.empty() || n <= 0 || reference == nullptr) {
        why = "there are no channels to save";
        return false;
    }
    std::vector<IWaveImg*> images;
    // The list ends at the first channel without an image, which keeps images[c - 1] equal to
    // channel c everywhere below.
    for (std::int32_t c = 1; c <= n; ++c) {
        IWaveObj* wave = channels.GetChannel(c);
        IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
        if (image == nullptr)
            break;
        images.push_back(image);
    }
    const auto count = static_cast<std::int32_t>(images.size());
    bool recorded = recordingIn.Recorded;
    const std::string ext = ExtensionOf(name);
    std::string current = name;
    // Number of the file being written; 1 is name itself, which carries no number.
    std::int32_t k = 1;
    // Shared by all writers in turn: each is finished before the next one opens. Declared ahead of
    // them, it also outlives them.
    std::vector<std::int16_t> buffer(kWriterBufferBytes / 2);
    // Every file is written before any takes the place of the old one, so that a later open
    // finds the whole old set or the whole new one.
    std::vector<std::unique_ptr<TWaveWriter>> writers;
    struct TFileGroup {
        std::string Name;
        std::int32_t First, Last; // channels
    };
    std::vector<TFileGroup> groups;
    const double objectPeriodMs = reference->GetSamplePeriod();
    for (std::int32_t c = 1; c <= count;) {
        IWaveImg& image = *images[static_cast<std::size_t>(c - 1)];
        const std::int32_t samples = image.GetCount();
        const double periodMs = image.GetSamplePeriod();
        std::int32_t first = 0;
        std::int32_t last = samples - 1;
        // Cursors count as a selection only when they lie inside the view edges; a cursor resting
        // on its edge leaves that end of the wave whole. Either cut clears recorded, so a partial
        // save does not rename the channels.
        if (reference->GetCursor1() > reference->GetViewFirst()) {
            first = std::max(ToImageIndex(reference->GetCursor1(), objectPeriodMs, periodMs), 0);
            recorded = false;
        }
        if (reference->GetCursor2() < reference->GetViewLast()) {
            last = ToImageIndex(reference->GetCursor2(), objectPeriodMs, periodMs);
            recorded = false;
        }
        // last is inclusive. An image without samples gets -1 here, which makes the range empty.
        if (last >= samples || last < 0)
            last = samples - 1;
        std::int32_t e = c;
        // e is the 1-based last channel of the group, so images[e] is the channel after it. If
        // channels 1 and 2 agree and 3 differs, e stops at 2 and the next group starts at 3. A
        // compressed file takes a single channel.
        while (e < count && format != TWaveFileFormat::Compressed) {
            IWaveImg& next = *images[static_cast<std::size_t>(e)];
            if (next.GetCount() != samples || next.GetSamplePeriod() != periodMs ||
                next.GetLog2Range() != image.GetLog2Range())
                break;
            ++e;
        }
        if (format == TWaveFileFormat::Own) {
            // An own header holds at most what 4096 bytes can say; the rest goes on in the next file.
            std::vector<std::uint8_t> block;
            // A trial header finds how many channels fit. It uses the whole sample count, never
            // less than the frames written later, and the same link text the next file would get.
            const THeaderWriteGroup group =
                GroupOf(&images[static_cast<std::size_t>(c - 1)], e - c + 1, samples);
            const std::string nextLink = ext + "." + FormatInt(k + 1);
            const std::int32_t placed = BuildWaveHeader(group, 0, nextLink, e < count, block);
            if (placed >= 1)
                e = c + placed - 1;
        }
        std::string linkExt;
        if (e < count) {
            ++k;
            linkExt = ext + "." + FormatInt(k);
        }
        // An empty range writes nothing: an existing file of that name stays as it is.
        if (first <= last) {
            auto writer = std::make_unique<TWaveWriter>();
            // Bits the converter never had are dropped; none for a wave that is no fresh
            // recording, or whose converter is not known.
            const std::int32_t bits =
                recordingIn.Recorded ? recordingIn.Bits[static_cast<std::size_t>(c - 1)] : 0;
            // A range exponent of 15 with a 12-bit converter drops 3 bits. This looks at
            // recordingIn and not at recorded, so a cursor selection of a fresh recording drops
            // them too.
            const std::int32_t dropped = bits >= 1 ? std::max(0, image.GetLog2Range() - bits) : 0;
            if (!writer->OpenWriter(current, buffer.data(), kWriterBufferBytes) ||
                !WriteGroup(*writer, &images[static_cast<std::size_t>(c - 1)], e - c + 1, format, linkExt,
                            first, last, dropped) ||
                !writer->FinishWriter()) {
                why = (current == name ? std::string() : FileNameOf(current) + ": ") +
                      (writer->Why().empty() ? "the file could not be written" : writer->Why());
                return false; // the writers drop their files: the old set stays as it was
            }
            writers.push_back(std::move(writer));
            groups.push_back({current, c, e});
        }
        c = e + 1;
        // The extension of name is replaced, not that of the previous file, giving a.wav, a.wav.2,
        // a.wav.3 as WalkWaveFile expects.
        if (c <= count)
            current = WithExtension(name, linkExt);
    }
    if (writers.empty()) {
        why = "no channel has samples in the range";
        return false;
    }
    // These pointers refer into the writers, which must stay alive until ReplaceFiles returns.
    std::vector<TReplacingFile*> files;
    for (const auto& writer : writers)
        files.push_back(&writer->Pending());
    if (!ReplaceFiles(files, why))
        return false;
    // Channels are renamed only after their files stand.
    if (recorded)
        for (const TFileGroup& group : groups)
            for (std::int32_t j = group.First; j <= group.Last; ++j)
                if (IWaveObj* wave = channels.GetChannel(j))
                    wave->SetFileName(group.Name.c_str());
    return true;
}

} // namespace

TSaveRecording RecordingOf(IRecPreset* preset)
{
    TSaveRecording recording;
    if (preset == nullptr || !preset->Recorded())
        return recording;
    recording.Recorded = true;
    // Channels count from 1, Bits from 0.
    for (std::int32_t c = 1; c <= kMaxChannels; ++c)
        recording.Bits[static_cast<std::size_t>(c - 1)] = preset->ChannelResolution(c);
    return recording;
}

// Writes samples first to last, both inclusive, of count images as interleaved frames. The caller
// opens the writer beforehand and finishes it afterwards.
bool WriteGroup(TWaveWriter& writer, IWaveImg* const* images, std::int32_t count, TWaveFileFormat format,
                const std::string& linkExt, std::int32_t first, std::int32_t last, std::int32_t droppedBits)
{
    if (images == nullptr || count <= 0 || count > kInterleaveWords || first < 0 || first > last)
        return false;
    for (std::int32_t j = 0; j < count; ++j) {
        if (images[j] == nullptr)
            return false;
        FillTo(*images[j], last + 1);
    }
    const std::int64_t frames = static_cast<std::int64_t>(last) - first + 1;
    const THeaderWriteGroup group = GroupOf(images, count, static_cast<std::int32_t>(frames));
    bool headerOk = false;
    // The link reaches the compressed and own headers alone, and droppedBits the compressed one.
    switch (format) {
    case TWaveFileFormat::Riff:
        headerOk = writer.WriteRiffHeader(group);
        break;
    case TWaveFileFormat::Sphere:
        headerOk = writer.WriteSphereHeader(group);
        break;
    case TWaveFileFormat::Headerless:
        headerOk = writer.WriteNoHeader(group);
        break;
    case TWaveFileFormat::Compressed:
        headerOk = writer.WriteCompressedHeader(group, linkExt, droppedBits);
        break;
    case TWaveFileFormat::Own:
        headerOk = writer.WriteOwnHeader(group, linkExt);
        break;
    }
    if (!headerOk)
        return false;
    std::array<std::int16_t, kInterleaveWords> interleave{};
    // The largest whole number of frames that fits, in words: 1000 words and 3 channels would give
    // 999. A count above kInterleaveWords would give 0 and stall the loop, so it is refused at the
    // top.
    const std::int32_t cap = kInterleaveWords / count * count;
    std::int32_t filled = 0;
    // 64 bits wide, so that stepping past last cannot overflow.
    std::int64_t next = first;
    while (next <= last && !writer.Failed()) {
        const auto piece = static_cast<std::int32_t>(
            std::min<std::int64_t>((cap - filled) / count, static_cast<std::int64_t>(last) - next + 1));
        // Each image writes its samples count words apart, starting at its own offset j, which
        // builds the frames in place.
        for (std::int32_t j = 0; j < count; ++j)
            images[j]->ReadRaw(interleave.data() + filled + j, count, static_cast<std::int32_t>(next), piece);
        filled += piece * count;
        next += piece;
        if (filled == cap || next > last) {
            writer.WriteFrames(interleave.data(), filled / count);
            filled = 0;
        }
    }
    return !writer.Failed();
}

bool SaveWaveChannels(IMultiWaveObj& channels, const std::string& name, std::int32_t formatNumber,
                      const TSaveRecording& recordingIn, std::string* why)
{
    std::string reason;
    const bool saved = SaveAll(channels, name, formatNumber, recordingIn, reason);
    // Overwritten on success as well, so text from an earlier call does not linger.
    if (why != nullptr)
        *why = reason;
    return saved;
}

} // namespace vk27
