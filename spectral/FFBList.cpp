/*
 * Turns the frames a sequence delivers into a chain of records and answers questions about time
 * from it. Advance pulls frames, links a record for each at Head and passes it to the sequence,
 * which gives it back through AddRecord; from then on Handed, CoveredEnd and the bin index take it
 * in, and lookups see it. Range operations go through RangeStart, so the sequence is run on before
 * they change records. Replacing swaps fresh records into the chain and keeps the old ones on
 * Backup until EndReplace drops them or puts them back. First, Head, Handed and the index must
 * agree on which records are live, so whatever exchanges a record has to update all four.
 */
#include "spectral/FFBList.h"

#include "spectral/FFBFiles.h"
#include "spectral/FFBTrack.h"
#include "text/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vk27 {
namespace {

constexpr double kRunWeight = 4.0;
constexpr double kRunAlpha = 0.0;
constexpr double kUnvoicedFrameMs = 25.0;
/// Advance calls in a row without a new record before Complete gives up on a stalled channel.
constexpr int kMaxIdleAdvances = 64;

// Exclusive end of the span, added in 64 bits because a start and length near the 32-bit limit
// would overflow.
std::int64_t SpanEndOf(const TFFBFrame& record)
{
    return std::int64_t{record.SpanStart} + record.SpanLength;
}

} // namespace

TFFBList::~TFFBList()
{
    Attach(nullptr);
}

// The result can be BinCount, one past the last bin, for a sample at or beyond the end of the
// channel. Callers therefore compare it with IndexCount or BinCount before using it as a
// subscript.
std::int32_t TFFBList::BinOf(std::int64_t sample) const
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sample / BinSize, 0, BinCount));
}

const TFFBFrame* TFFBList::GetIndexEntry(std::int32_t bin) const
{
    return bin >= 0 && bin < IndexCount ? Index[static_cast<std::size_t>(bin)] : nullptr;
}

// The Backup chain has to be walked through Prev: Next of a replaced record points to its
// replacement, which is still in the list. The link is read before the record is deleted.
void TFFBList::FreeChain(TFFBFrame* record, bool throughPrev)
{
    while (record != nullptr) {
        TFFBFrame* next = throughPrev ? record->Prev : record->Next;
        delete record;
        record = next;
    }
}

// Index keeps its size and the channel's bin layout stays, so a new sequence can be installed
// straight afterwards.
void TFFBList::FreeRecords()
{
    // The sequence's workers and the run point into the records, the backup into the replaced
    // ones: all of them go before any record does.
    Sequence.reset();
    Run.reset();
    FreeChain(Backup, true);
    Backup = LastNew = nullptr;
    FreeChain(First, false);
    First = Head = Handed = nullptr;
    Early.clear();
    std::fill(Index.begin(), Index.end(), nullptr);
    IndexCount = 0;
    CoveredEnd = 0;
    SpanEnd = 0;
}

void TFFBList::Attach(IWaveImg* channel)
{
    if (channel == nullptr) {
        FreeRecords();
        Source.Reset();
        Index.clear();
        Index.shrink_to_fit();
        BinCount = 0;
        ChannelCount = -1;
        return;
    }
    const std::int32_t count = channel->GetCount();
    const double period = channel->GetSamplePeriod();
    TRef<IWaveImg> filtered = CreateFormantImage(channel);
    if (Source && count == ChannelCount && period == ChannelPeriod) {
        // The same recording again (its filters changed): the records stay, and so do the
        // sequence and the run, which hold the image they started on.
        Source = filtered;
        return;
    }
    FreeRecords();
    Source = filtered;
    ChannelCount = count;
    ChannelPeriod = period;
    // ChannelPeriod keeps the period as the channel gave it, for the comparison at the next
    // Attach; this copy falls back to 1 ms for zero, negative or non-finite values, so the
    // divisions below have a usable divisor.
    SampleIntervalMs = period > 0.0 && std::isfinite(period) ? period : 1.0;
    SampleCount = std::max(count, 0);
    // A channel below 1 kHz (airflow, pressure) would give bins and gaps of 0 samples.
    BinSize = std::max(RoundToInt32(1.0 / SampleIntervalMs), 1);
    MaxGap = std::max(RoundToInt32(10.0 / SampleIntervalMs), 1);
    // Rounds up so that a partly filled last bin counts. At 0.1 ms per sample BinSize is 10 and
    // MaxGap 100, and 1005 samples give (1005 + 9) / 10 = 101 bins.
    BinCount = static_cast<std::int32_t>((std::int64_t{SampleCount} + BinSize - 1) / BinSize);
    Index.assign(static_cast<std::size_t>(BinCount), nullptr);
}

// Takes ownership of the sequence; with no channel attached it is simply destroyed on return. The
// old sequence and its records are gone before the new one moves in.
void TFFBList::Install(std::unique_ptr<TFFBSequence> sequence, std::int32_t order)
{
    FreeRecords();
    if (!Source)
        return;
    Sequence = std::move(sequence);
    Order = ClampLpcOrder(order);
    Computed = Modified = false;
}

void TFFBList::StartCompute(std::int32_t order)
{
    if (!Source)
        return;
    Install(std::make_unique<TFFBCompute>(Source.Get(), kRunWeight, kRunAlpha, order, Loader, !Serial),
            order);
    // Has to follow Install, which clears both flags.
    Computed = true;
    Modified = false;
}

bool TFFBList::OpenFbw(const std::string& fileName, std::int32_t& order)
{
    // Clearing comes before the file is read, so a failed open leaves an empty list, and order is
    // then not written.
    FreeRecords();
    if (!Source)
        return false;
    std::unique_ptr<TFFBOpenLPC> reader = TFFBOpenLPC::Open(fileName, Source.Get(), !Serial);
    if (!reader)
        return false;
    order = reader->GetListOrder();
    Install(std::move(reader), order);
    return true;
}

bool TFFBList::OpenGpl(const std::string& fileName, std::int32_t& order)
{
    FreeRecords();
    if (!Source)
        return false;
    std::unique_ptr<TFFBOpenGPL> reader = TFFBOpenGPL::Open(fileName, Source.Get());
    if (!reader)
        return false;
    order = reader->GetListOrder();
    Install(std::move(reader), order);
    return true;
}

bool TFFBList::SaveFbw(const std::string& fileName)
{
    Complete();
    // The test for an empty list comes first, so the writer is not called and an existing file
    // stays as it is.
    if (First == nullptr || !WriteFbw(fileName, First, Order, SampleIntervalMs))
        return false;
    Modified = false;
    return true;
}

bool TFFBList::SaveGpl(const std::string& fileName)
{
    Complete();
    if (First == nullptr || !WriteGpl(fileName, First, SampleIntervalMs))
        return false;
    Modified = false;
    return true;
}

// Works until CoveredEnd reaches the target, the sequence has no frame to give for now, or it is
// finished. CoveredEnd moves only when records are handed over, so a sequence that works in the
// background can have several records linked before it changes.
bool TFFBList::Advance(std::int32_t n)
{
    if (!Sequence || n <= 0)
        return static_cast<bool>(Sequence);
    const std::int32_t target =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{CoveredEnd} + n, SampleCount));
    TFFBSequence& s = *Sequence;
    while (CoveredEnd < target && s.NextFrame()) {
        auto* record = new TFFBFrame(s.FrameCapacity(), s.FrameOrder);
        record->FrameStart = s.FrameStart;
        record->FrameLength = s.FrameLength;
        record->AvgWidth = s.FrameAvgWidth;
        record->SpanStart = s.FrameStart;
        record->SpanLength = s.FrameLength;
        // Time since the previous span's end is added to the front of this span if it is at most 3
        // * MaxGap, otherwise only MaxGap of it. With MaxGap 100 and SpanEnd 1000, a frame of 80
        // at 1250 gets the span 1000 to 1330; one at 1400 has a gap of 400, gets 1300 to 1480 and
        // leaves 1000 to 1300 uncovered. Overlapping frames keep their own span.
        const std::int64_t gap = std::int64_t{s.FrameStart} - SpanEnd;
        if (gap > 0) {
            const std::int64_t extension = gap <= 3 * std::int64_t{MaxGap} ? gap : MaxGap;
            record->SpanStart = static_cast<std::int32_t>(record->SpanStart - extension);
            record->SpanLength = static_cast<std::int32_t>(std::min<std::int64_t>(
                record->SpanLength + extension, std::numeric_limits<std::int32_t>::max()));
        }
        // End of the last record created, which can be ahead of CoveredEnd, the end of what has
        // been handed over.
        SpanEnd = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(SpanEndOf(*record), std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
        // Linking comes before ProcessFrame because the sequence may hand the record over from
        // inside that call, and AddRecord recognises the next one due by First or Handed->Next.
        record->Prev = Head;
        if (Head != nullptr)
            Head->Next = record;
        else
            First = record;
        Head = record;
        s.ProcessFrame(record, *this);
    }
    if (!s.Exhausted() && CoveredEnd < SampleCount)
        return true;
    // Flushing comes first so that records handed over here still get their bins. The rest of the
    // index is then closed with nulls; with IndexCount at BinCount no later record could take a
    // bin.
    s.FlushFrames(*this);
    std::fill(Index.begin() + IndexCount, Index.end(), nullptr);
    IndexCount = BinCount;
    Sequence.reset();
    return true;
}

void TFFBList::Complete()
{
    // A turn is idle when neither Head nor CoveredEnd moved; any progress starts the count again.
    // At least 1 sample is asked for because Advance does nothing for 0, and an empty channel
    // would never reach its flush.
    for (int idle = 0; Sequence && idle < kMaxIdleAdvances;) {
        const TFFBFrame* before = Head;
        const std::int32_t covered = CoveredEnd;
        if (!Advance(std::max(SampleCount, 1)))
            break;
        idle = Head == before && CoveredEnd == covered ? idle + 1 : 0;
    }
}

void TFFBList::AddRecord(TFFBFrame& record)
{
    // Records are indexed in the order they were created: one that comes before an earlier one
    // waits for it, so that nothing reads a record still being computed.
    if (&record != (Handed != nullptr ? Handed->Next : First)) {
        Early.push_back(&record);
        return;
    }
    IndexRecord(record);
    // IndexRecord moves Handed on, so each pass looks for the successor of the record just
    // indexed. If A is handed over, then C, then B, C waits in Early until B is indexed and
    // follows in the same call.
    while (Handed->Next != nullptr && !Early.empty()) {
        const auto waiting = std::find(Early.begin(), Early.end(), Handed->Next);
        if (waiting == Early.end())
            break;
        Early.erase(waiting);
        IndexRecord(*Handed->Next);
    }
}

// Bins are filled strictly upwards and each is written once here. Bins before the record's start
// that nobody took become null, which marks a gap.
void TFFBList::IndexRecord(TFFBFrame& record)
{
    Handed = &record;
    const std::int64_t end = std::clamp<std::int64_t>(SpanEndOf(record), 0, SampleCount);
    CoveredEnd = static_cast<std::int32_t>(std::max<std::int64_t>(CoveredEnd, end));
    const std::int32_t startBin = BinOf(std::max(record.SpanStart, 0));
    while (IndexCount < startBin)
        Index[static_cast<std::size_t>(IndexCount++)] = nullptr;
    // A record without a span, or one that ends before sample 0, becomes Handed but gets no bin.
    // The test also keeps CoveredEnd - 1 from going below 0.
    if (record.SpanLength <= 0 || CoveredEnd <= 0)
        return;
    // Index already given to a later part of time keep their records.
    const std::int32_t lastBin = BinOf(std::int64_t{CoveredEnd} - 1);
    // With BinSize 10, a span of 95 to 125 after one ending at 95 gets bins 10 to 12; bin 9 stays
    // with the earlier record, and RecordAt walks on from there for samples 95 to 99.
    while (IndexCount <= lastBin && IndexCount < BinCount)
        Index[static_cast<std::size_t>(IndexCount++)] = &record;
}

TFFBFrame* TFFBList::RecordAt(std::int32_t sample) const
{
    if (sample < 0 || Handed == nullptr)
        return nullptr;
    const std::int64_t bin = sample / BinSize;
    if (bin >= IndexCount)
        return nullptr;
    TFFBFrame* record = Index[static_cast<std::size_t>(bin)];
    // Short records share a bin: walk on to the one under the sample, among those handed over.
    while (record != nullptr && sample >= SpanEndOf(*record) && record != Handed)
        record = record->Next;
    // The walk can end on a record that starts after the sample, when the sample lies in a gap, or
    // on Handed when it lies beyond it.
    if (record == nullptr || sample < record->SpanStart || sample >= SpanEndOf(*record))
        return nullptr;
    return record;
}

TFFBFrame* TFFBList::FindFirst(std::int32_t first, std::int32_t last) const
{
    if (Handed == nullptr)
        return nullptr;
    TFFBFrame* record = nullptr;
    if (first < 0) {
        record = First;
    } else {
        for (std::int64_t bin = first / BinSize; bin < IndexCount && record == nullptr; ++bin)
            record = Index[static_cast<std::size_t>(bin)];
        // Past the indexed time only records without a span may follow.
        if (record == nullptr)
            record = Handed;
        // The starting record may be too late, for instance after falling back to Handed, so step
        // back while the previous span still reaches past first.
        while (record->Prev != nullptr && SpanEndOf(*record->Prev) > first)
            record = record->Prev;
    }
    // Handed is the limit because records after it may still be in computation.
    while (record != Handed && SpanEndOf(*record) <= first)
        record = record->Next;
    if (SpanEndOf(*record) <= first || record->SpanStart > last)
        return nullptr;
    return record;
}

// from must be a handed-over record. It is returned itself when the next one starts after last, so
// a range holds at least one record.
TFFBFrame* TFFBList::LastStartingBy(TFFBFrame* from, std::int32_t last) const
{
    TFFBFrame* end = from;
    while (end != Handed && end->Next->SpanStart <= last)
        end = end->Next;
    return end;
}

bool TFFBList::GetFrameAt(std::int32_t sample, TFFBFrameData& data) const
{
    const TFFBFrame* record = RecordAt(sample);
    if (record == nullptr)
        return false;
    data.F1 = record->F1;
    data.F2 = record->F2;
    data.F3 = record->F3;
    data.SpanStart = record->SpanStart;
    data.SpanLength = record->SpanLength;
    // The count is copied as stored while Poles() is cut to what the record holds, so go through
    // data.Poles by its own size.
    data.PoleCount = record->PoleCount;
    const std::span<const float> poles = record->Poles();
    data.Poles.assign(poles.begin(), poles.end());
    return true;
}

// Needs no Complete, since RecordAt gives only records that have been handed over.
void TFFBList::EditAt(std::int32_t sample, float f1, float f2, float f3, bool alsoInitial)
{
    TFFBFrame* record = RecordAt(sample);
    if (record == nullptr)
        return;
    const float values[] = {f1, f2, f3};
    float* finals[] = {&record->F1, &record->F2, &record->F3};
    float* initials[] = {&record->F1Initial, &record->F2Initial, &record->F3Initial};
    for (int k = 0; k < 3; ++k) {
        // An unchanged value also leaves its initial copy alone: changing only F2 with alsoInitial
        // keeps F1Initial and F3Initial.
        if (*finals[k] == values[k])
            continue;
        *finals[k] = values[k];
        if (alsoInitial)
            *initials[k] = values[k];
    }
    Modified = true;
    Computed = false;
}

TFFBFrame* TFFBList::RangeStart(std::int32_t first, std::int32_t last)
{
    // Records still on the compute threads must not be touched: let the computation finish.
    Complete();
    return FindFirst(first, last);
}

// A run already going is dropped even if the new range turns out empty. The flags change at the
// start, so a run that is abandoned halfway still counts as a modification.
void TFFBList::StartRun(std::unique_ptr<TFFBCalc> run, std::int32_t first, std::int32_t last)
{
    Run.reset();
    TFFBFrame* start = RangeStart(first, last);
    if (start == nullptr || !Source)
        return;
    run->SetSpan(last, start);
    Run = std::move(run);
    Modified = true;
    Computed = false;
}

void TFFBList::RecomputeRange(std::int32_t first, std::int32_t last, std::int32_t order)
{
    if (Source)
        StartRun(std::make_unique<TFFBCalc>(Source.Get(), kRunWeight, kRunAlpha, order > 0 ? order : Order),
                 first, last);
}

// Differs from RecomputeRange only in the type of run; StepRun drives both in the same way.
void TFFBList::SmoothRange(std::int32_t first, std::int32_t last, std::int32_t order)
{
    if (Source)
        StartRun(
            std::make_unique<TFFBAverage>(Source.Get(), kRunWeight, kRunAlpha, order > 0 ? order : Order),
            first, last);
}

bool TFFBList::StepRun()
{
    if (!Run)
        return false;
    if (Run->StepSpan())
        return true;
    Run.reset();
    return false;
}

// Without this the index would go on pointing to a record that is about to be freed or set aside.
// The first bins may belong to an earlier record that shares them, so a bin with another record
// ends the scan only past endBin.
void TFFBList::ReplaceIndexEntries(const TFFBFrame& old, TFFBFrame* replacement)
{
    const std::int32_t endBin = BinOf(std::max<std::int64_t>(SpanEndOf(old) - 1, 0));
    for (std::int32_t bin = BinOf(std::max(old.SpanStart, 0)); bin < IndexCount; ++bin) {
        TFFBFrame*& entry = Index[static_cast<std::size_t>(bin)];
        if (entry == &old)
            entry = replacement;
        else if (bin > endBin)
            break;
    }
}

// Changes the neighbours, the list's end pointers and the index, but not old's own links, and
// frees nothing. The caller decides what becomes of old.
void TFFBList::Swap(TFFBFrame* old, TFFBFrame* replacement)
{
    replacement->Prev = old->Prev;
    replacement->Next = old->Next;
    (old->Prev != nullptr ? old->Prev->Next : First) = replacement;
    if (old->Next != nullptr)
        old->Next->Prev = replacement;
    if (Head == old)
        Head = replacement;
    if (Handed == old)
        Handed = replacement;
    ReplaceIndexEntries(*old, replacement);
}

std::int32_t TFFBList::BeginReplace(std::int32_t first, std::int32_t last, std::int32_t order)
{
    // Only one set of replaced records is kept: the previous one is freed here, even if the new
    // range holds no record.
    Run.reset();
    FreeChain(Backup, true);
    Backup = LastNew = nullptr;
    TFFBFrame* record = RangeStart(first, last);
    if (record == nullptr)
        return 0;
    TFFBFrame* const end = LastStartingBy(record, last);
    const int capacity = std::max(order, Order);
    std::int32_t voiced = 0;
    for (bool more = true; more;) {
        more = record != end;
        // Read before the record's own Next is turned into the link to its replacement below.
        TFFBFrame* const next = record->Next;
        // Formants, poles and averaging width are not copied and start at their defaults.
        auto* fresh = new TFFBFrame(capacity, Order);
        fresh->FrameStart = record->FrameStart;
        fresh->FrameLength = record->FrameLength;
        fresh->LevelDb = record->LevelDb;
        // The three values of a .gpl file belong to the frame, not to its analysis.
        fresh->Param1 = record->Param1;
        fresh->Param2 = record->Param2;
        fresh->Param3 = record->Param3;
        fresh->SpanStart = record->SpanStart;
        fresh->SpanLength = record->SpanLength;
        Swap(record, fresh);
        record->Next = fresh;
        record->Prev = Backup;
        Backup = record;
        LastNew = fresh;
        voiced += fresh->FrameLength > 0;
        record = next;
    }
    SavedComputed = Computed;
    SavedModified = Modified;
    return voiced;
}

void TFFBList::EndReplace(bool keep)
{
    // A run still going works on the new records: it ends before any of them is freed.
    Run.reset();
    if (keep) {
        FreeChain(Backup, true);
    } else {
        while (Backup != nullptr) {
            TFFBFrame* const old = Backup;
            // Both links must be read before Swap, which overwrites old's Next and Prev with its
            // place in the list. After replacing A and B, Backup runs B, A, so B goes back first
            // and then A.
            TFFBFrame* const replacement = old->Next;
            Backup = old->Prev;
            Swap(replacement, old);
            delete replacement;
        }
        Computed = SavedComputed;
        Modified = SavedModified;
    }
    Backup = LastNew = nullptr;
}

void TFFBList::TrackRange(std::int32_t first, std::int32_t last)
{
    TFFBFrame* start = RangeStart(first, last);
    if (start == nullptr)
        return;
    // The last record is included in the range, and the flags change only if there was a record to
    // track.
    TrackFormants(start, LastStartingBy(start, last), SampleIntervalMs);
    Modified = true;
    Computed = false;
}

std::int32_t TFFBList::FillUnvoiced(std::int32_t first, std::int32_t last)
{
    TFFBFrame* record = RangeStart(first, last);
    if (record == nullptr)
        return 0;
    TFFBFrame* const end = LastStartingBy(record, last);
    // At least 1 sample, because a length of 0 would still mean a record without a frame.
    const std::int32_t length = std::max(RoundToInt32(kUnvoicedFrameMs / SampleIntervalMs), 1);
    std::int32_t changed = 0;
    for (bool more = true; more; record = record->Next) {
        more = record != end;
        if (record->FrameLength != 0)
            continue;
        record->FrameLength = length;
        // At 0.1 ms per sample the frame is 250 long: a span of 600 from 1000 puts it at 1000 +
        // 350 / 2 = 1175. A span of 100 gives 1000 - 75 = 925, so the frame then reaches beyond
        // both ends. The span itself stays, and with it the index.
        record->FrameStart =
            static_cast<std::int32_t>(record->SpanStart + (std::int64_t{record->SpanLength} - length) / 2);
        ++changed;
    }
    return changed;
}

void TFFBList::SetReadoutCursors(std::int32_t initial, std::int32_t final)
{
    ReadoutInitial = initial;
    ReadoutFinal = final;
}

bool TFFBList::ReadoutText(std::string& text) const
{
    // While the sequence runs, a missing record at the final cursor may still come; once it has
    // ended, a missing record is shown as 0.
    if (ReadoutFinal >= CoveredEnd && Sequence)
        return false;
    const TFFBFrame* at[] = {RecordAt(ReadoutInitial), RecordAt(ReadoutFinal)};
    const auto formant = [](const TFFBFrame* record, int k) {
        if (record == nullptr)
            return 0.0;
        return static_cast<double>(k == 0 ? record->F1 : k == 1 ? record->F2 : record->F3);
    };
    text = "F (Hz)\tInitl\tFinal\tDif:";
    for (int k = 0; k < 3; ++k) {
        // Records hold kHz and the table shows Hz, so 0.5 and 0.62 give 500, 620 and a difference
        // of 120. Without a record at the initial cursor the difference equals the final value.
        const double initial = formant(at[0], k) * 1000.0, final = formant(at[1], k) * 1000.0;
        text += "\r\nF";
        text += static_cast<char>('1' + k);
        text += "=\t" + FormatReal(initial, 4, 0) + '\t' + FormatReal(final, 4, 0) + '\t' +
                FormatReal(final - initial, 5, 0);
    }
    return true;
}

} // namespace vk27
