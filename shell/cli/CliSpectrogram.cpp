#include "shell/cli/CliSpectrogram.h"

#include "shell/cli/CliWave.h"
#include "spectral/GreyPng.h"
#include "spectral/TFSpec.h"
#include "text/FileReplace.h"
#include "text/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kMaxWidth = 16384;
// The display exponents the engine draws: 2^(E-1) rows cover the channel's band.
constexpr std::int32_t kMinRowsExp = 8;
constexpr std::int32_t kMaxRowsExp = 12;
constexpr double kFloorLevel = -72.0;
constexpr float kPreEmphasis = 1.0f;

struct TSpectrogramArgs {
    std::string FileName;
    std::string PngName;
    std::int32_t Channel = 1;
    double BandwidthHz = 300.0;
    // ParseArgs lets through both or neither. Without them the picture covers the channel from
    // sample 0 to its count.
    std::optional<double> FromMs, ToMs;
    std::int32_t Width = 800;
    std::int32_t RowsExp = 10;
};

std::optional<TSpectrogramArgs> ParseArgs(std::span<const std::string_view> args, std::ostream& err)
{
    TSpectrogramArgs parsed;
    const TCliOption options[] = {
        TCliOption::Text("--png", parsed.PngName).Required(),
        TCliOption::Int("--channel", parsed.Channel, 1, kMaxChannels),
        TCliOption::Real("--bw", parsed.BandwidthHz, TRealLimit::Positive),
        TCliOption::Real("--from", parsed.FromMs),
        TCliOption::Real("--to", parsed.ToMs),
        TCliOption::Int("--width", parsed.Width, 1, kMaxWidth),
        TCliOption::Int("--rows-exp", parsed.RowsExp, kMinRowsExp, kMaxRowsExp),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kSpectrogramSyntax, options, args, files, err))
        return std::nullopt;
    parsed.FileName = files.front();
    if (parsed.FromMs.has_value() != parsed.ToMs.has_value()) {
        CliError(err, kSpectrogramSyntax.Command) << "--from and --to go together\n";
        PrintUsage(kSpectrogramSyntax, err);
        return std::nullopt;
    }
    if (parsed.FromMs && !(*parsed.ToMs > *parsed.FromMs)) {
        CliError(err, kSpectrogramSyntax.Command) << "--to must lie after --from\n";
        return std::nullopt;
    }
    return parsed;
}

/// Puts the columns into the image, row 0 at the bottom, palette index 64 + i as grey 2i. The
/// columns gather in a tile and go into the image rows a tile at a time: put there one by one,
/// the pixels of a column would each land on a row of their own, a whole image row apart.
class TPixelSink final : public ESpecColumnSink {
public:
    TPixelSink(std::vector<std::uint8_t>& pixels, std::int32_t width, std::int32_t height)
        : Pixels(pixels), Width(width), Height(height),
          Tile(static_cast<std::size_t>(kTileColumns) * static_cast<std::size_t>(height))
    {
    }
    void Column(std::int32_t x, const std::int32_t* grey, std::int32_t rows) override
    {
        if (TileCount == kTileColumns || x != TileFirst + TileCount) {
            Flush();
            TileFirst = x;
        }
        // The tile holds its columns one after the other, row 0 first.
        std::uint8_t* column =
            Tile.data() + static_cast<std::size_t>(TileCount) * static_cast<std::size_t>(Height);
        const std::int32_t shown = std::min(rows, Height);
        for (std::int32_t r = 0; r < shown; ++r)
            column[r] = static_cast<std::uint8_t>(2 * (grey[r] - kGreyBlack));
        std::fill(column + shown, column + Height, std::uint8_t{254});
        ++TileCount;
    }
    /// Puts the columns still in the tile into the image.
    void Flush()
    {
        for (std::int32_t y = 0; y < Height; ++y) {
            std::uint8_t* row = Pixels.data() +
                                static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                                static_cast<std::size_t>(TileFirst);
            const std::uint8_t* from = Tile.data() + (Height - 1 - y);
            for (std::int32_t c = 0; c < TileCount; ++c)
                row[c] = from[static_cast<std::size_t>(c) * static_cast<std::size_t>(Height)];
        }
        TileCount = 0;
    }

private:
    static constexpr std::int32_t kTileColumns = 64; // a cache line of each image row
    std::vector<std::uint8_t>& Pixels;
    std::int32_t Width, Height;
    std::vector<std::uint8_t> Tile;
    std::int32_t TileFirst = 0, TileCount = 0;
};

/// Writes bytes as name, in place of the file there only once all of them stand on disk, so a
/// failure (a full disk) leaves the old file whole. False with the reason in why.
bool ReplaceWithBytes(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& why)
{
    // The new file takes the place of what stands there: never of a device or a FIFO.
    TReplacingFile file;
    if (!file.Open(name)) {
        why = file.Why();
        return false;
    }
    if (!WriteWhole(file.Fd(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        file.Failed(errno);
    TReplacingFile* files[] = {&file};
    return ReplaceFiles(files, why);
}

} // namespace

int RunSpectrogram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const TWaveReadEnv& env)
{
    const std::optional<TSpectrogramArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set =
        OpenCliWave(kSpectrogramSyntax.Command, parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    IWaveObj* wave = set->GetChannel(parsed->Channel);
    IWaveImg* image = wave->GetImage();
    const double periodMs = image->GetSamplePeriod();
    if (!std::isfinite(periodMs) || !(periodMs > 0.0)) {
        CliError(err, kSpectrogramSyntax.Command, parsed->FileName) << "the channel has no sample period\n";
        return 1;
    }
    const double fromSample = parsed->FromMs ? *parsed->FromMs / periodMs : 0.0;
    const double toSample = parsed->ToMs ? *parsed->ToMs / periodMs : static_cast<double>(image->GetCount());

    TSpecSettings settings;
    settings.BandwidthHz = parsed->BandwidthHz;
    settings.SamplePeriodMs = periodMs;
    settings.DisplayExp = parsed->RowsExp;
    settings.HeightPx = kMaxRowCount;
    settings.SamplesPerColumn = (toSample - fromSample) / parsed->Width;
    const std::optional<TSpecParams> params = DeriveSpecParams(settings);
    if (!params || params->RowCount < 1) {
        CliError(err, kSpectrogramSyntax.Command) << "these settings give no rows\n";
        return 2;
    }

    TTFSpec spec;
    if (!spec.SetWindow(params->HalfLen, image->GetRange(), kFloorLevel)) {
        CliError(err, kSpectrogramSyntax.Command, parsed->FileName)
            << "the channel's range cannot scale the window\n";
        return 1;
    }
    const std::int32_t height = params->RowCount;
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(height) * static_cast<std::size_t>(parsed->Width), 254);
    TPixelSink sink(pixels, parsed->Width, height);
    TSpecRun run;
    run.FirstSample = fromSample;
    run.Width = parsed->Width;
    run.Alpha = kPreEmphasis;
    // A file's pipe ends with the file, so no frame waits; a short count would be a fault.
    const std::int32_t delivered = RunColumns(spec, *image, *params, parsed->RowsExp, run, sink);
    sink.Flush();
    if (delivered != parsed->Width) {
        CliError(err, kSpectrogramSyntax.Command, parsed->FileName)
            << "the channel's samples did not arrive\n";
        return 1;
    }
    if (!CliChannelsWhole(kSpectrogramSyntax.Command, *set, parsed->FileName, err))
        return 1;
    std::string why;
    if (!ReplaceWithBytes(parsed->PngName, EncodeGreyPng(pixels, parsed->Width, height), why)) {
        CliError(err, kSpectrogramSyntax.Command, parsed->PngName) << "Unable to write: " << why << '\n';
        return 1;
    }
    out << parsed->PngName << ": " << FormatInt(parsed->Width) << " x " << FormatInt(height) << '\n';
    return 0;
}

int RunSpectrogram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunSpectrogram(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
