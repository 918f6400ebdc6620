/*
 * Reads formant analyses back from two plain text forms and writes them out again. Each reader
 * parses its whole text into Lines on construction; NextFrame then describes the line at Next
 * without consuming it, and ProcessFrame fills a record from that line and moves on. One form
 * stores formants and frame positions, and its predictors are recomputed from the channel, with
 * the roots optionally solved in a pipeline. The other stores log-area ratios, which become
 * predictors without reading samples. File times are in milliseconds and turn into sample
 * positions through the channel's period.
 */
#include "spectral/FFBFiles.h"

#include "text/Numbers.h"
#include "text/PathName.h"
#include "text/SaveName.h"
#include "text/StrBlock.h"
#include "text/StrDef.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace vk27 {
namespace {

constexpr double kFileWeight = 4.0;
constexpr double kFileAlpha = 0.0;
constexpr double kMaxEpochStepMs = 20.0;
constexpr std::int32_t kMaxFileValue = kMaxLpcOrder; ///< orders and widths from files: at most 256
constexpr float kNoLevel = -100.f;

/// The whole file, or nothing for one that is not a regular file or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& fileName)
{
    std::error_code error;
    // file_size reports an error as the largest uintmax_t value, so a failed size query is refused
    // by the same comparison as an oversized file.
    if (!std::filesystem::is_regular_file(fileName, error) ||
        std::filesystem::file_size(fileName, error) > static_cast<std::uintmax_t>(kMaxStrBlockSize))
        return std::nullopt;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

/// Calls take(numbers) for each line of the text, with the numbers of the line up to its end or
/// to the first field that is not a number. Lines are taken whole, however long.
template <class TTake>
void ForEachLine(std::string_view text, std::size_t maxFields, TTake take)
{
    TRef<TStrBlock> block(New<TStrBlock>(text));
    const char* bytes = block->GetText();
    const std::int32_t size = block->GetSize();
    std::vector<double> fields;
    for (std::int32_t pos = 0; pos < size;) {
        const TLineSpan line = ScanLine(bytes, pos, size);
        if (line.Begin == line.End && !line.Blank)
            break;
        pos = line.Next;
        // The vector is reused, so take must copy what it keeps. A line "12.5 500 x 700" gives
        // 12.5 and 500; a blank line still calls take, with no fields.
        fields.clear();
        std::string_view rest(bytes + line.Begin, static_cast<std::size_t>(line.End - line.Begin));
        while (fields.size() < maxFields) {
            const std::size_t begin = rest.find_first_not_of(" \t");
            if (begin == std::string_view::npos)
                break;
            rest.remove_prefix(begin);
            const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
            double value = 0.0;
            if (!ParseDouble(rest.substr(0, end), value))
                break;
            fields.push_back(value);
            rest.remove_prefix(end);
        }
        take(fields);
    }
}

std::int32_t FileValue(double v, std::int32_t least)
{
    return std::clamp(RoundToInt32(v), least, kMaxFileValue);
}

// Falls back to 1 ms so that callers can divide by the result even without a source.
double PeriodOf(IWaveImg* source)
{
    const double period = source != nullptr ? source->GetSamplePeriod() : 0.0;
    return period > 0.0 && std::isfinite(period) ? period : 1.0;
}

std::int32_t CountOf(IWaveImg* source)
{
    return source != nullptr ? std::max(source->GetCount(), 0) : 0;
}

/// The monic polynomial of a record's value list (1, c1 ... cp): its remaining coefficients times
/// each real root's factor and each pole pair's quadratic; a pair at an initial formant stands at
/// the formant's final value when that was edited to another one.
std::vector<double> PolynomialOf(const TFFBFrame& record, double periodMs)
{
    std::vector<double> poly(1, 1.0);
    for (const float c : record.Coefs())
        poly.push_back(c);
    const auto multiply = [&poly](double b1, double b2, int degree) {
        poly.resize(poly.size() + static_cast<std::size_t>(degree), 0.0);
        // Runs from the top down so that poly[i - 1] and poly[i - 2] still hold their old values.
        // With {1, 0.5} and b1 = -2 the result is {1, -1.5, -1}.
        for (std::size_t i = poly.size(); i-- > 1;) {
            poly[i] += b1 * poly[i - 1];
            if (degree == 2 && i >= 2)
                poly[i] += b2 * poly[i - 2];
        }
    };
    for (const float x : record.Reals())
        multiply(-x, 0.0, 1);
    const float initials[] = {record.F1Initial, record.F2Initial, record.F3Initial};
    const float finals[] = {record.F1, record.F2, record.F3};
    const std::span<const float> poles = record.Poles();
    for (std::size_t i = 0; i + 1 < poles.size(); i += 2) {
        double f = poles[i];
        for (int k = 0; k < 3; ++k) {
            // An erased formant (0) leaves its pair where it was, not at 0 Hz.
            if (initials[k] > 0.f && finals[k] > 0.f && std::fabs(f - initials[k]) <= 0.001) {
                f = finals[k];
                break;
            }
        }
        // Frequency times milliseconds must give cycles, so frequency and bandwidth count in kHz.
        // A pair at 0.5 with bandwidth 0.1 and a period of 0.1 ms has r = 0.969 and the quadratic
        // 1, -1.843, 0.939.
        const double r = std::exp(-std::numbers::pi * poles[i + 1] * periodMs);
        multiply(-2.0 * r * std::cos(2.0 * std::numbers::pi * f * periodMs), r * r, 2);
    }
    return poly;
}

bool WriteLines(const std::string& fileName, const std::vector<std::string>& lines)
{
    TRef<IStrOut> out = CreateStrOut(fileName, {});
    if (!out)
        return false;
    for (const std::string& line : lines)
        if (!out->WriteLine(line.c_str()))
            break;
    return out->Close();
}

} // namespace

// Takes the fields as time, three formants, level, frame length, order or width, and own order.
// The seventh is the list's order on the first line and the smoothing width on later ones; a blank
// first line still uses up the first place.
TFFBOpenLPC::TFFBOpenLPC(std::string_view text, IWaveImg* source)
    : Calc(source, kFileWeight, kFileAlpha, kMaxLpcOrder)
{
    const double period = PeriodOf(source);
    bool firstLine = true;
    // A file that states no order is read at the order a .gpl file implies.
    ListOrder = std::clamp(RoundToInt32(1.0 / period) + 2, 1, kMaxFileValue);
    ForEachLine(text, 8, [&](const std::vector<double>& f) {
        const bool isFirst = std::exchange(firstLine, false);
        if (f.empty())
            return;
        if (isFirst && f.size() > 6 && f[6] > 0.0)
            ListOrder = FileValue(f[6], 1);
        TLine line;
        // A frame may start before the channel (the first epoch's quarter period); a line that
        // goes back in time is skipped.
        line.Start = RoundToInt32(f[0] / period);
        if (!Lines.empty() && line.Start < Lines.back().Start)
            return;
        for (std::size_t k = 0; k < 3; ++k)
            line.F[k] = f.size() > k + 1 ? static_cast<float>(f[k + 1]) : 0.f;
        line.LevelDb = f.size() > 4 ? static_cast<float>(f[4]) : kNoLevel;
        line.Length = f.size() > 5 ? std::max(RoundToInt32(f[5] / period), 0) : 0;
        line.Width = !isFirst && f.size() > 6 ? FileValue(f[6], 0) : 0;
        line.Order = f.size() > 7 && f[7] >= 1.0 ? FileValue(f[7], 1) : 0;
        Lines.push_back(line);
    });
    for (TLine& line : Lines)
        if (line.Order == 0)
            line.Order = ListOrder;
}

std::unique_ptr<TFFBOpenLPC> TFFBOpenLPC::FromText(std::string_view text, IWaveImg* source, bool pipelined)
{
    std::unique_ptr<TFFBOpenLPC> reader(new TFFBOpenLPC(text, source));
    // The pipeline gets the bare pointer, which stays valid when the unique_ptr is moved, since
    // the reader itself does not move. The first stage does nothing because the predictor is ready
    // before a record is pushed.
    if (pipelined)
        reader->Pipe = TFFBPipeline::Start(&TFFBOpenLPC::Unused, &TFFBOpenLPC::PoleStage, reader.get());
    return reader;
}

std::unique_ptr<TFFBOpenLPC> TFFBOpenLPC::Open(const std::string& fileName, IWaveImg* source, bool pipelined)
{
    const std::optional<std::string> text = ReadWholeFile(fileName);
    return text ? FromText(*text, source, pipelined) : nullptr;
}

TFFBOpenLPC::~TFFBOpenLPC()
{
    // The worker runs on the finder and the records: it ends first.
    Pipe.reset();
}

void TFFBOpenLPC::Unused(void* /*self*/, TFFBSlot& /*slot*/) {}

void TFFBOpenLPC::PoleStage(void* self, TFFBSlot& slot)
{
    static_cast<TFFBOpenLPC*>(self)->Poles(*slot.Record);
}

// Runs as the pipeline's stage or, when there is no slot, directly in ProcessFrame. It uses Roots
// and the record but not Calc, which ProcessFrame may be using for the next record meanwhile.
void TFFBOpenLPC::Poles(TFFBFrame& record)
{
    if (record.FrameLength <= 0 || record.CoefCount <= 0)
        return;
    const std::span<const float> stored = record.Coefs();
    static_cast<void>(
        Roots.FormantsFromStoredLpc(stored, static_cast<int>(stored.size()), record.SamplePeriod, record));
}

void TFFBOpenLPC::FlushFrames(EFFBList& list)
{
    if (!Pipe)
        return;
    Pipe->Wait(EFFBWait::All);
    Pipe->HandOver(list);
}

void TFFBOpenLPC::Window(std::size_t i, std::size_t& from, std::size_t& to) const
{
    const TLine& line = Lines[i];
    const auto joins = [&](std::size_t j) { return Lines[j].Length > 0 && Lines[j].Order == line.Order; };
    from = to = i;
    for (std::int32_t k = 0; k < line.Width && from > 0 && joins(from - 1); ++k)
        --from;
    for (std::int32_t k = 0; k < line.Width && to + 1 < Lines.size() && joins(to + 1); ++k)
        ++to;
}

// On Later the line is kept and another call can try it again; beyond the channel the remaining
// lines are dropped.
bool TFFBOpenLPC::NextFrame()
{
    if (Exhausted())
        return false;
    const TLine& line = Lines[Next];
    IWaveImg* source = Calc.GetSource();
    bool beyond = line.Start > CountOf(source);
    if (line.Length > 0) {
        std::size_t from = 0, to = 0;
        Window(Next, from, to);
        std::int64_t end = 0;
        for (std::size_t j = from; j <= to; ++j)
            end = std::max(end, std::int64_t{Lines[j].Start} + Lines[j].Length);
        // The frame and its neighbours are read once the channel holds them.
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(end - line.Start, kMaxLpcFrame));
        // FrameReady limits n to kMaxLpcFrame, so the start is counted back from end; counting
        // from line.Start could ask for too few samples when the window is long.
        if (Calc.FrameReady(static_cast<std::int32_t>(end - n), n) == EFrameReady::Later)
            return false;
        beyond = beyond || source == nullptr || end > source->GetFilled();
    }
    if (beyond) {
        // A line beyond the end of the channel ends the reading.
        Lines.resize(Next);
        return false;
    }
    FrameStart = line.Start;
    FrameLength = line.Length;
    FrameAvgWidth = line.Width;
    FrameOrder = line.Order;
    EpochPos = line.Start;
    EpochPeriod = 0;
    return true;
}

// A null record only collects what the pipeline has finished. For a real one NextFrame must have
// returned true, since the line at Next is taken without a check.
void TFFBOpenLPC::ProcessFrame(TFFBFrame* record, EFFBList& list)
{
    if (record == nullptr) {
        if (Pipe)
            Pipe->HandOver(list);
        return;
    }
    const TLine& line = Lines[Next++];
    record->LevelDb = line.LevelDb;
    record->LpcOrder = line.Order;
    // The formants stay those of the file, as computed and as edited: the pole stage does not
    // choose them again.
    record->F1 = record->F1Initial = line.F[0];
    record->F2 = record->F2Initial = line.F[1];
    record->F3 = record->F3Initial = line.F[2];
    record->SamplePeriod = Calc.GetSamplePeriod();
    if (line.Length > 0 && record->Capacity() >= line.Order) {
        std::size_t from = 0, to = 0;
        Window(Next - 1, from, to);
        // SetOrder clears the sums only when the order changes, so ClearSums must follow to drop
        // the previous record's window.
        Calc.SetOrder(line.Order);
        Calc.ClearSums();
        for (std::size_t j = from; j <= to; ++j)
            Calc.AddSpan(Lines[j].Start, Lines[j].Length);
        static_cast<void>(Calc.AverageCoefs(*record));
    }
    TFFBSlot* slot = Pipe ? Pipe->FreeSlot() : nullptr;
    // A full ring is relieved by waiting for a batch and handing it over. Without a pipeline, slot
    // stays null and the poles are solved here.
    if (Pipe && slot == nullptr) {
        Pipe->Wait(EFFBWait::Batch);
        Pipe->HandOver(list);
        slot = Pipe->FreeSlot();
    }
    if (slot == nullptr) {
        Poles(*record);
        list.AddRecord(*record);
        return;
    }
    // Records without a frame go through the ring too, so that they are handed over in turn.
    slot->Record = record;
    slot->Count = 0;
    Pipe->Push();
    Pipe->HandOver(list);
}

TFFBOpenGPL::TFFBOpenGPL(std::string_view text, IWaveImg* source) : Source(source), PeriodMs(PeriodOf(source))
{
    // At 0.1 ms per sample this is 10 + 2 = 12; without a source it is 1 + 2 = 3.
    ListOrder = std::clamp(RoundToInt32(1.0 / PeriodMs) + 2, 1, kMaxFileValue);
    ForEachLine(text, 4 + kMaxLpcOrder, [&](const std::vector<double>& f) {
        if (f.empty())
            return;
        TLine line;
        line.Epoch = RoundToInt32(f[0] / PeriodMs);
        // Epochs only move forward: a line that goes back is skipped.
        if (!Lines.empty() && line.Epoch <= Lines.back().Epoch)
            return;
        for (std::size_t k = 0; k < 3; ++k)
            line.Param[k] = f.size() > k + 1 ? static_cast<float>(f[k + 1]) : 0.f;
        // The zero at index 0 puts the first ratio at index 1, so the order is the size less one;
        // a line of four fields or fewer has order 0.
        line.Lar.assign(1, 0.0);
        if (f.size() > 4)
            line.Lar.insert(line.Lar.end(), f.begin() + 4, f.end());
        Lines.push_back(std::move(line));
    });
}

std::unique_ptr<TFFBOpenGPL> TFFBOpenGPL::FromText(std::string_view text, IWaveImg* source)
{
    return std::unique_ptr<TFFBOpenGPL>(new TFFBOpenGPL(text, source));
}

std::unique_ptr<TFFBOpenGPL> TFFBOpenGPL::Open(const std::string& fileName, IWaveImg* source)
{
    const std::optional<std::string> text = ReadWholeFile(fileName);
    return text ? FromText(*text, source) : nullptr;
}

// The frame length is the shorter distance to a neighbouring epoch, at most 20 ms, and the frame
// starts a quarter of it before the epoch. At 0.1 ms per sample with epochs 1000, 1080 and 1150,
// the frame of 1080 has length 70 and starts at 1080 - 17 = 1063.
bool TFFBOpenGPL::NextFrame()
{
    if (Exhausted())
        return false;
    const std::int32_t epoch = Lines[Next].Epoch;
    const std::int32_t longest = std::max(RoundToInt32(kMaxEpochStepMs / PeriodMs), 1);
    std::int64_t length = longest;
    EpochPeriod = 0;
    if (Next + 1 < Lines.size() && std::int64_t{Lines[Next + 1].Epoch} - epoch <= longest)
        length = EpochPeriod = Lines[Next + 1].Epoch - epoch;
    if (Next > 0 && std::int64_t{epoch} - Lines[Next - 1].Epoch < length)
        length = epoch - Lines[Next - 1].Epoch;
    FrameLength = static_cast<std::int32_t>(length);
    FrameStart = epoch - FrameLength / 4;
    if (FrameStart >= CountOf(Source.Get())) {
        Lines.resize(Next);
        return false;
    }
    EpochPos = epoch;
    FrameOrder = static_cast<std::int32_t>(Lines[Next].Lar.size()) - 1;
    FrameAvgWidth = 0;
    return true;
}

void TFFBOpenGPL::ProcessFrame(TFFBFrame* record, EFFBList& list)
{
    if (record == nullptr)
        return;
    TLine& line = Lines[Next];
    const int order = static_cast<int>(line.Lar.size()) - 1;
    record->Param1 = line.Param[0];
    record->Param2 = line.Param[1];
    record->Param3 = line.Param[2];
    record->LpcOrder = order;
    // LarToLpc turns the ratios into coefficients in place, and SetCoefs takes them from the same
    // array. If either fails, the record is still added to the list.
    if (LarToLpc(std::span<double>(line.Lar), order) && record->SetCoefs(line.Lar, order))
        static_cast<void>(FormantsIntoFrame(Roots, PeriodMs, *record));
    // Releases the ratios but keeps the line, because NextFrame still reads its Epoch as the
    // previous one.
    line.Lar = {};
    ++Next;
    list.AddRecord(*record);
}

std::vector<std::string> FbwLines(const TFFBFrame* first, std::int32_t order, double periodMs)
{
    std::vector<std::string> lines;
    for (const TFFBFrame* record = first; record != nullptr; record = record->Next) {
        std::string line = FormatReal(record->FrameStart * periodMs, 0, 3);
        for (const float f : {record->F1, record->F2, record->F3})
            line += '\t' + FormatReal(f, 0, 3);
        line += '\t' + FormatReal(record->LevelDb, 0, 1);
        line += '\t' + FormatReal(record->FrameLength * periodMs, 0, 3);
        // Matches the reader: the first line carries the list's order in place of a width, so the
        // first record's AvgWidth is not stored.
        line += '\t' + FormatInt(lines.empty() ? order : record->AvgWidth);
        if (record->LpcOrder != order)
            line += '\t' + FormatInt(record->LpcOrder);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string GplLine(const TFFBFrame& record, double periodMs)
{
    // Undoes the reader's quarter shift: start 1063 and length 70 give 1063 + 17 = 1080.
    std::string line = FormatReal((record.FrameStart + record.FrameLength / 4) * periodMs, 0, 3);
    for (const float p : {record.Param1, record.Param2, record.Param3})
        line += '\t' + FormatReal(p, 0, 3);
    std::vector<double> poly = PolynomialOf(record, periodMs);
    const int n = static_cast<int>(poly.size()) - 1;
    // Without coefficients, or when they cannot be converted, the line ends after the three
    // parameters.
    if (n < 1 || !LpcToLar(std::span<double>(poly), n))
        return line;
    for (int v = 1; v <= n; ++v) {
        // Precision falls from 4 decimals to 2 along the list: with n = 10, value 1 gets 4, value
        // 5 gets 3 and value 10 gets 2.
        const auto decimals = static_cast<std::int32_t>(std::nearbyint(4.0 - 2.0 * v / n));
        line += '\t' + FormatReal(poly[static_cast<std::size_t>(v)], 0, decimals);
    }
    return line;
}

bool WriteFbw(const std::string& fileName, const TFFBFrame* first, std::int32_t order, double periodMs)
{
    return WriteLines(fileName, FbwLines(first, order, periodMs));
}

bool WriteGpl(const std::string& fileName, const TFFBFrame* first, double periodMs)
{
    std::vector<std::string> lines;
    for (const TFFBFrame* record = first; record != nullptr; record = record->Next)
        if (record->FrameLength > 0)
            lines.push_back(GplLine(*record, periodMs));
    return WriteLines(fileName, lines);
}

// Infinities and NaN give 0. The clamp comes before the cast because converting an out-of-range
// double is undefined: 3e9 becomes 2147483647. In the default rounding mode 2.5 becomes 2.
std::int32_t RoundToInt32(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

TFormantFile FormantFileOf(const std::string& waveName, std::string_view presetName)
{
    if (presetName == "voc")
        return {WithExtension(waveName, ".gpl"), true};
    return {TAnalysisName(".FBW").Derive(waveName), false};
}

} // namespace vk27
