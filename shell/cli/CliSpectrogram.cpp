/*
 * Computes a grey spectrogram of one channel and writes it as a PNG file. RunSpectrogram turns the
 * times into sample positions, derives the analysis parameters from the options and the sample
 * period, and lets RunColumns hand the columns to TPixelSink, which fills a pixel buffer. The row
 * count comes out of the derived parameters, so the buffer can be sized only after that step. The
 * output is opened last, once the columns are complete, so an earlier failure leaves an existing
 * file alone.
 */
#include "shell/cli/CliSpectrogram.h"

#include "shell/cli/CliWave.h"
#include "spectral/GreyPng.h"
#include "spectral/TFSpec.h"
#include "text/Numbers.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::string_view kUsage = "usage: vk27-cli spectrogram FILE --png OUT [--channel N] [--bw HZ] "
                                    "[--from MS --to MS] [--width PX] [--rows-exp E]\n";
// Limits --width and so the pixel buffer, which takes one byte for each column and row.
constexpr std::int32_t kMaxWidth = 16384;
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (!parsed.FileName.empty()) {
                err << "vk27-cli spectrogram: one file only: " << arg << '\n';
                return std::nullopt;
            }
            parsed.FileName = arg;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "vk27-cli spectrogram: " << arg << " needs a value\n";
            return std::nullopt;
        }
        const std::string_view value = args[++i];
        bool ok = true;
        double number = 0.0;
        if (arg == "--png") {
            parsed.PngName = value;
            ok = !value.empty();
        } else if (arg == "--channel") {
            ok = ParseInt(value, parsed.Channel) && parsed.Channel >= 1 && parsed.Channel <= kMaxChannels;
        } else if (arg == "--bw") {
            ok = ParseDouble(value, parsed.BandwidthHz) && std::isfinite(parsed.BandwidthHz) &&
                 parsed.BandwidthHz > 0.0;
        } else if (arg == "--from") {
            // FromMs is set even from a bad value, which does no harm: the test of ok below then
            // drops the whole result.
            ok = ParseDouble(value, number) && std::isfinite(number);
            parsed.FromMs = number;
        } else if (arg == "--to") {
            ok = ParseDouble(value, number) && std::isfinite(number);
            parsed.ToMs = number;
        } else if (arg == "--width") {
            ok = ParseInt(value, parsed.Width) && parsed.Width >= 1 && parsed.Width <= kMaxWidth;
        } else if (arg == "--rows-exp") {
            ok = ParseInt(value, parsed.RowsExp) && parsed.RowsExp >= 8 && parsed.RowsExp <= 12;
        } else {
            err << "vk27-cli spectrogram: unknown option " << arg << '\n';
            return std::nullopt;
        }
        if (!ok) {
            err << "vk27-cli spectrogram: " << arg << ": bad value '" << value << "'\n";
            return std::nullopt;
        }
    }
    if (parsed.FileName.empty() || parsed.PngName.empty() ||
        parsed.FromMs.has_value() != parsed.ToMs.has_value()) {
        err << kUsage;
        return std::nullopt;
    }
    // Equal times are refused too, because a span of zero would make SamplesPerColumn 0.
    if (parsed.FromMs && !(*parsed.ToMs > *parsed.FromMs)) {
        err << "vk27-cli spectrogram: --to must lie after --from\n";
        return std::nullopt;
    }
    return parsed;
}

/// Puts each column into the image, row 0 at the bottom, palette index 64 + i as grey 2i.
class TPixelSink final : public ESpecColumnSink {
public:
    // Keeps a reference to the buffer, which must outlive the sink and hold width times height
    // bytes.
    TPixelSink(std::vector<std::uint8_t>& pixels, std::int32_t width, std::int32_t height)
        : Pixels(pixels), Width(width), Height(height)
    {
    }
    void Column(std::int32_t x, const std::int32_t* grey, std::int32_t rows) override
    {
        // PNG rows run from the top, so the row is flipped: with height 4 and width 10, row 0 of
        // column 3 lands at byte 33 and row 3 at byte 3. Rows from Height on are dropped, as their
        // index would fall before the buffer. An index 127 above kGreyBlack gives 254, the largest
        // result that still fits the doubling into a byte. The column x is not checked, so it must
        // lie below Width.
        for (std::int32_t r = 0; r < rows && r < Height; ++r)
            Pixels[static_cast<std::size_t>(Height - 1 - r) * static_cast<std::size_t>(Width) +
                   static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(2 * (grey[r] - kGreyBlack));
    }

private:
    std::vector<std::uint8_t>& Pixels;
    std::int32_t Width, Height;
};

bool WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The result is stored first so that the file is closed even after a short write. fclose
    // counts as well, since buffered bytes may reach the disk only then and fail there.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int RunSpectrogram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const TWaveReadEnv& env)
{
    const std::optional<TSpectrogramArgs> parsed = ParseArgs(args, err);
    if (!parsed)
        return 2;
    int exitCode = 0;
    TRef<TMultiCh> set = OpenCliWave("spectrogram", parsed->FileName, parsed->Channel, env, err, exitCode);
    if (!set)
        return exitCode;
    IWaveObj* wave = set->GetChannel(parsed->Channel);
    IWaveImg* image = wave->GetImage();
    const double periodMs = image->GetSamplePeriod();
    // The times are divided by the period below, so zero, negative, infinite and NaN periods have
    // to stop here. The negated comparison is also true for NaN.
    if (!std::isfinite(periodMs) || !(periodMs > 0.0)) {
        err << "vk27-cli spectrogram: the channel has no sample period\n";
        return 1;
    }
    // Positions stay fractional; they are not rounded to whole samples.
    const double fromSample = parsed->FromMs ? *parsed->FromMs / periodMs : 0.0;
    const double toSample = parsed->ToMs ? *parsed->ToMs / periodMs : static_cast<double>(image->GetCount());

    TSpecSettings settings;
    settings.BandwidthHz = parsed->BandwidthHz;
    settings.SamplePeriodMs = periodMs;
    settings.DisplayExp = parsed->RowsExp;
    // Asks for the greatest height; the picture takes the RowCount that comes back.
    settings.HeightPx = kMaxRowCount;
    // From 100 to 900 ms at a period of 0.1 ms is 8000 samples, which makes 10 samples per column
    // at the default width of 800.
    settings.SamplesPerColumn = (toSample - fromSample) / parsed->Width;
    const std::optional<TSpecParams> params = DeriveSpecParams(settings);
    // Answers 2 and not 1, because the cause is taken to lie in the options. The optional is
    // tested before its RowCount is read.
    if (!params || params->RowCount < 1) {
        err << "vk27-cli spectrogram: these settings give no rows\n";
        return 2;
    }

    TTFSpec spec;
    // The window needs the derived half length and the channel's range, and has to be set before
    // RunColumns uses spec.
    if (!spec.SetWindow(params->HalfLen, image->GetRange(), kFloorLevel)) {
        err << "vk27-cli spectrogram: the channel's range cannot scale the window\n";
        return 1;
    }
    const std::int32_t height = params->RowCount;
    // The buffer starts at 254, nearly white, so a pixel that no column writes stays light. Both
    // factors are widened before the product, which keeps it out of 32-bit arithmetic.
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(height) * static_cast<std::size_t>(parsed->Width), 254);
    TPixelSink sink(pixels, parsed->Width, height);
    TSpecRun run;
    run.FirstSample = fromSample;
    run.Width = parsed->Width;
    run.Alpha = kPreEmphasis;
    // A file's pipe ends with the file, so no frame waits; a short count would be a fault.
    if (RunColumns(spec, *image, *params, parsed->RowsExp, run, sink) != parsed->Width) {
        err << "vk27-cli spectrogram: the channel's samples did not arrive\n";
        return 1;
    }
    // Encoding happens in memory first, so the file receives the finished bytes in one write.
    if (!WriteFile(parsed->PngName, EncodeGreyPng(pixels, parsed->Width, height))) {
        err << "vk27-cli spectrogram: cannot write " << parsed->PngName << '\n';
        return 1;
    }
    // The height is reported because the caller sets it only indirectly, through the options that
    // lead to RowCount.
    out << parsed->PngName << ": " << FormatInt(parsed->Width) << " x " << FormatInt(height) << '\n';
    return 0;
}

int RunSpectrogram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunSpectrogram(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
