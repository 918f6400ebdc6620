/*
 * Walks the channels of each named file and writes a tab-separated description of them. ShowFile
 * gathers the channels in a callback and writes only after the walk has ended, so a file whose
 * walk fails puts nothing on out. A file that yields no channel is tried as a header template,
 * which is registered with the environment shared by the whole run; the order of the files
 * therefore matters. RunInfo carries on after a failed file and folds the results into one exit
 * code.
 */
#include "shell/cli/CliInfo.h"

#include "shell/cli/CliWave.h"
#include "text/Numbers.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

const char* FormatName(TWaveFormat format)
{
    switch (format) {
    case TWaveFormat::OwnWave:
        return "VK27 wave";
    case TWaveFormat::TemplateRaw:
        return "headerless samples (header template)";
    case TWaveFormat::StandAloneHeader:
        return "ASCII waveform header";
    case TWaveFormat::Compressed:
        return "VK27 compressed wave";
    case TWaveFormat::Sphere:
        return "NIST SPHERE";
    case TWaveFormat::Kay:
        return "Kay CSL";
    case TWaveFormat::Riff:
        return "RIFF WAVE";
    case TWaveFormat::Csre:
        return "CSRE";
    case TWaveFormat::LayoutA:
        return "binary layout A";
    case TWaveFormat::LayoutB:
        return "binary layout B";
    case TWaveFormat::LayoutC:
        return "binary layout C";
    case TWaveFormat::LayoutD:
        return "binary layout D";
    case TWaveFormat::LayoutE:
        return "binary layout E";
    // Decoded has no fixed name: ShowFile builds one from the decoder's container and encoding,
    // and gets here only if there was no decoder to ask.
    case TWaveFormat::Decoded:
    case TWaveFormat::None:
        break;
    }
    return "unknown";
}

// What is kept of a channel once the walk has moved on from it.
struct TInfoChannel {
    std::string FileName;
    TChannelLayout Layout;
    std::int32_t Resolution = 15;
};

/// Text fields are written as they are, except that a tab or line end would break the
/// columns: those become blanks.
std::string Field(std::string text)
{
    // Characters are replaced one for one, so "a\tb" becomes "a b" and the length stays the same.
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

bool ShowFile(const std::string& name, std::ostream& out, std::ostream& err, const TWaveReadEnv& env)
{
    TWaveFormat format = TWaveFormat::None;
    std::optional<TDecodedFormat> decoded;
    std::vector<TInfoChannel> channels;
    const std::int32_t status = WalkWaveFile(name, env, [&](TGetWave& reader, std::int32_t) {
        // The format is taken once, from the reader as it stands at the first channel, and serves
        // for the whole file.
        if (channels.empty()) {
            format = reader.Format();
            if (const TSndFileDecoder* file = reader.DecodedFile())
                decoded = file->Format();
        }
        channels.push_back({reader.FileNameText(), reader.Layout(), reader.Resolution()});
        // The size is compared after the channel is stored, so channel number kMaxChannels is
        // still kept and the walk stops after it.
        return static_cast<std::int32_t>(channels.size()) < kMaxChannels;
    });
    // A negative status is a failed walk even if some channels were gathered before it; they are
    // not shown.
    if (status < 0) {
        CliError(err, kInfoSyntax.Command, name) << OpenFailure(name, env) << '\n';
        return false;
    }
    if (channels.empty()) {
        // No channels and no error can still mean a stand-alone header. Registering it here is
        // what lets a later file of the same call be read with it, so "info head data" and "info
        // data head" can differ.
        if (RegisterHeaderTemplate(name, env)) {
            out << name << '\t' << FormatName(TWaveFormat::StandAloneHeader) << "\topened as header\n";
            return true;
        }
        CliError(err, kInfoSyntax.Command, name) << OpenFailure(name, env) << '\n';
        return false;
    }
    // A decoded file is named by both parts, for instance "X, Y" for container X and encoding Y;
    // other files get the fixed name of their format.
    const std::string formatName =
        decoded ? decoded->Container + ", " + decoded->Encoding : std::string(FormatName(format));
    out << name << '\t' << Field(formatName) << '\t' << channels.size()
        << (channels.size() == 1 ? " channel\n" : " channels\n");
    if (decoded && decoded->Reduced)
        out << "note\tsamples reduced to 15 bits\n";
    // Shown when the walk gave fewer channels than the file declares: with 3 gathered of 5, the
    // note says that channels 1-3 are read.
    if (decoded && decoded->FileChannels > static_cast<std::int32_t>(channels.size()))
        out << "note\tthe file has " << decoded->FileChannels << " channels: channels 1-" << channels.size()
            << " are read\n";
    out << "channel\tcount\tperiod_ms\tstart_ms\trange\toffset\tunits\tname\tresolution\tfile\n";
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const TChannelLayout& layout = channels[i].Layout;
        // Channels are numbered from 1, one more than the index. Text from the file goes through
        // Field so that a row keeps its ten columns.
        out << i + 1 << '\t' << layout.Count << '\t' << FormatReal(layout.SamplePeriodMs, 0, 9) << '\t'
            << FormatReal(layout.StartMs, 0, 6) << '\t' << FormatReal(layout.Range, 0, 6) << '\t'
            << FormatReal(layout.Offset, 0, 6) << '\t' << Field(layout.Units) << '\t' << Field(layout.Name)
            << '\t' << channels[i].Resolution << '\t' << Field(channels[i].FileName) << '\n';
    }
    return true;
}

} // namespace

int RunInfo(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
            const TWaveReadEnv& env)
{
    std::vector<std::string> files;
    if (!ParseCliArgs(kInfoSyntax, {}, args, files, err))
        return 2;
    bool allRead = true;
    // ShowFile stands left of && on purpose: the other way round, the first failure would keep the
    // remaining files from being shown, and a header among them from being registered.
    for (const std::string& file : files)
        allRead = ShowFile(file, out, err, env) && allRead;
    return allRead ? 0 : 1;
}

int RunInfo(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunInfo(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
