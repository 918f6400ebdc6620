/*
 * Chooses which poles of each frame become F1, F2 and F3 by dynamic programming over a linked run
 * of records. A forward pass takes up to five candidates per record, prices the 24 ways to assign
 * them and adds the cheapest route from the previous record. A backward pass follows the stored
 * predecessors from the cheapest end and writes the formants. Empty records and large time gaps
 * cut the run into chains, each solved on its own.
 */
#include "spectral/FFBTrack.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vk27 {
namespace {

constexpr int kHypotheses = 24;
/// The hypotheses are ordered by the candidates they need: with m candidates the first
/// kPossible[m] of them can hold.
constexpr std::size_t kPossible[] = {1, 4, 8, 12, 18, 24};
// The candidate count indexes kPossible, so raising this needs another entry there and matching
// hypotheses in the table.
constexpr int kMaxCandidates = 5;
constexpr float kCandidateLimitKHz = 4.2f;
constexpr float kCandidateWidthKHz = 0.7f;
// Marks a hypothesis that lacks its candidates. A route is accepted only when its total is below
// this value.
constexpr double kInfinite = 1e30;
constexpr double kMaxStepMs = 50.0;

/// Required candidates, then the candidates (from 1; 0 none) taken as F1, F2, F3, then two skipped.
struct THypothesis {
    int Required;
    std::array<int, 3> Formant;
    std::array<int, 2> Skipped;
};

// Rows must stay sorted by the first number, in step with kPossible: two candidates allow the
// first 8 rows. The row with 4, formants 2 and 4 and skipped 1 and 3 takes F1 from the second
// candidate, F2 from the fourth and leaves F3 unset.
constexpr THypothesis kTable[kHypotheses] = {
    {0, {0, 0, 0}, {0, 0}}, {1, {1, 0, 0}, {0, 0}}, {1, {0, 1, 0}, {0, 0}}, {1, {0, 0, 1}, {0, 0}},
    {2, {1, 2, 0}, {0, 0}}, {2, {0, 1, 2}, {0, 0}}, {2, {1, 0, 2}, {0, 0}}, {2, {2, 0, 0}, {1, 0}},
    {3, {1, 2, 3}, {0, 0}}, {3, {2, 3, 0}, {1, 0}}, {3, {1, 3, 0}, {2, 0}}, {3, {0, 1, 3}, {2, 0}},
    {4, {2, 3, 4}, {1, 0}}, {4, {1, 3, 4}, {2, 0}}, {4, {1, 2, 4}, {3, 0}}, {4, {3, 4, 0}, {1, 2}},
    {4, {2, 4, 0}, {1, 3}}, {4, {1, 4, 0}, {2, 3}}, {5, {3, 4, 5}, {1, 2}}, {5, {2, 4, 5}, {1, 3}},
    {5, {2, 3, 5}, {1, 4}}, {5, {1, 4, 5}, {2, 3}}, {5, {1, 3, 5}, {2, 4}}, {5, {1, 2, 5}, {3, 4}},
};

struct TCandidate {
    double F = 0.0;  ///< kHz
    double Bw = 0.0; ///< kHz
};

/// What each hypothesis assigns in one record, laid out for the transition costs: per formant and
/// hypothesis the candidate's frequency and bandwidth, 1 when assigned (else 0), and
/// 10 (bandwidth - 1)^2, the cost of a formant assigned on one side only (0 when unassigned).
struct TAssigned {
    std::array<std::array<double, kHypotheses>, 3> F{}, Bw{}, Has{}, Lone{};
};

struct TTrackRecord {
    TFFBFrame* Record = nullptr;
    int Count = 0;
    std::array<TCandidate, kMaxCandidates> Candidates{};
    // Starts as the local cost of each hypothesis and becomes the accumulated cost once the record
    // is joined to its predecessor.
    std::array<double, kHypotheses> Cost{};
    std::array<std::int8_t, kHypotheses> Back{}; ///< 0: the chain starts here; else hypothesis + 1
};

void TakeCandidates(TTrackRecord& t)
{
    const std::span<const float> poles = t.Record->Poles();
    // Poles come as frequency and bandwidth pairs. The loop stops at the first frequency at the
    // limit, so it relies on rising order; a pole that is too wide is passed over without using up
    // a candidate number.
    for (std::size_t i = 0; i + 1 < poles.size() && t.Count < kMaxCandidates; i += 2) {
        if (poles[i] >= kCandidateLimitKHz)
            break;
        if (poles[i + 1] <= kCandidateWidthKHz)
            t.Candidates[static_cast<std::size_t>(t.Count++)] = {poles[i], poles[i + 1]};
    }
}

// A taken candidate costs its squared bandwidth, a missing formant 1, and a skipped candidate more
// the narrower it is. With bandwidths 0.1 and 0.2, taking both as F1 and F2 costs 0.01 + 0.04 + 1
// = 1.05, while skipping the first and taking the second as F1 costs 0.04 + 2 + 1.62 = 3.66.
// Candidates beyond those a hypothesis names cost nothing.
double LocalCost(const TTrackRecord& t, const THypothesis& h)
{
    if (t.Count < h.Required)
        return kInfinite;
    double cost = 0.0;
    for (const int c : h.Formant) {
        const double bw = c > 0 ? t.Candidates[static_cast<std::size_t>(c - 1)].Bw : 0.0;
        cost += c > 0 ? bw * bw : 1.0;
    }
    for (const int c : h.Skipped) {
        if (c > 0) {
            const double d = 1.0 - t.Candidates[static_cast<std::size_t>(c - 1)].Bw;
            cost += 2.0 * d * d;
        }
    }
    return cost;
}

void Assign(const TTrackRecord& t, TAssigned& a)
{
    for (int h = 0; h < kHypotheses; ++h) {
        const auto i = static_cast<std::size_t>(h);
        for (std::size_t k = 0; k < 3; ++k) {
            const int c = kTable[h].Formant[k];
            const bool has = c > 0 && c <= t.Count;
            const TCandidate candidate = has ? t.Candidates[static_cast<std::size_t>(c - 1)] : TCandidate{};
            a.F[k][i] = candidate.F;
            a.Bw[k][i] = candidate.Bw;
            a.Has[k][i] = has ? 1.0 : 0.0;
            a.Lone[k][i] = has ? 10.0 * (candidate.Bw - 1.0) * (candidate.Bw - 1.0) : 0.0;
        }
    }
}

/// The transition costs from each of the first `possible` hypotheses of the previous record to
/// hypothesis h of the current one, plus the previous accumulated costs.
void Transitions(const TAssigned& before, const std::array<double, kHypotheses>& accumulated,
                 std::size_t possible, const TAssigned& now, std::size_t h,
                 std::array<double, kHypotheses>& total)
{
    // All 24 entries are copied but only the first possible ones receive transition costs, so the
    // caller must not look beyond those.
    total = accumulated;
    for (std::size_t k = 0; k < 3; ++k) {
        const double f = now.F[k][h], bw = now.Bw[k][h], has = now.Has[k][h], lone = now.Lone[k][h];
        for (std::size_t i = 0; i < possible; ++i) {
            const double df = before.F[k][i] - f, dbw = before.Bw[k][i] - bw;
            // This is 1 or 0 and selects the cost without a branch. A formant moving from 0.5 to
            // 0.6 kHz at equal bandwidth adds 0.1; one of bandwidth 0.1 that appears or vanishes
            // adds 8.1; one missing on both sides adds nothing.
            const double both = before.Has[k][i] * has;
            total[i] +=
                both * (10.0 * df * df + 10.0 * dbw * dbw) + (1.0 - both) * (before.Lone[k][i] + lone);
        }
    }
}

bool Linked(const TTrackRecord& previous, const TTrackRecord& current, double periodMs)
{
    const TFFBFrame& p = *previous.Record;
    const TFFBFrame& c = *current.Record;
    // The starts are subtracted in 64 bits to avoid overflow. At 0.1 ms per sample, 400 samples
    // make 40 ms and link, while 600 make 60 ms and start a new chain.
    const double apart = static_cast<double>(std::int64_t{c.FrameStart} - p.FrameStart) * periodMs;
    return p.FrameLength > 0 && c.FrameLength > 0 && apart >= -kMaxStepMs && apart <= kMaxStepMs;
}

int Best(const TTrackRecord& t)
{
    int best = 0;
    // The strict comparison keeps the earlier hypothesis on a tie, which is one that needs no more
    // candidates than the later one.
    for (int h = 1; h < kHypotheses; ++h)
        if (t.Cost[static_cast<std::size_t>(h)] < t.Cost[static_cast<std::size_t>(best)])
            best = h;
    return best;
}

} // namespace

void TrackFormants(TFFBFrame* first, TFFBFrame* last, double periodMs)
{
    if (first == nullptr || last == nullptr)
        return;
    std::vector<TTrackRecord> track;
    std::size_t count = 1;
    // Counts with the same end rule as the loop below: the run stops at last, or at the end of the
    // links if last is not met.
    for (const TFFBFrame* r = first; r != last && r->Next != nullptr; r = r->Next)
        ++count;
    track.reserve(count);
    for (TFFBFrame* record = first;; record = record->Next) {
        TTrackRecord& t = track.emplace_back();
        t.Record = record;
        TakeCandidates(t);
        for (int h = 0; h < kHypotheses; ++h)
            t.Cost[static_cast<std::size_t>(h)] = LocalCost(t, kTable[h]);
        if (record == last || record->Next == nullptr)
            break;
    }
    // What each hypothesis assigns in the previous and the current record.
    TAssigned buffers[2];
    TAssigned* before = &buffers[0];
    TAssigned* now = &buffers[1];
    Assign(track.front(), *now);
    for (std::size_t r = 1; r < track.size(); ++r) {
        const TTrackRecord& previous = track[r - 1];
        TTrackRecord& current = track[r];
        // The swap and Assign come before the link test, so that the buffers match the next pair
        // of records even when this one starts a new chain.
        std::swap(before, now);
        Assign(current, *now);
        if (!Linked(previous, current, periodMs))
            continue;
        std::array<double, kHypotheses> total{};
        const std::size_t possible = kPossible[previous.Count];
        for (std::size_t h = 0; h < kPossible[current.Count]; ++h) {
            // Still the local cost at this point; the chosen total already holds everything
            // accumulated before it.
            double& cost = current.Cost[h];
            Transitions(*before, previous.Cost, possible, *now, h, total);
            // The lowest total from a predecessor of finite cost, the first on ties.
            double best = kInfinite;
            int from = -1;
            for (std::size_t i = 0; i < possible; ++i) {
                if (total[i] < best) {
                    best = total[i];
                    from = static_cast<int>(i);
                }
            }
            if (from >= 0) {
                cost += best;
                current.Back[h] = static_cast<std::int8_t>(from + 1);
            }
        }
    }
    int h = -1;
    for (std::size_t r = track.size(); r-- > 0;) {
        TTrackRecord& t = track[r];
        // No hypothesis is carried over at the end of the run or where a later chain began, so the
        // cheapest one of this record is taken.
        if (h < 0)
            h = Best(t);
        TFFBFrame& record = *t.Record;
        if (record.FrameLength > 0) {
            float* formants[] = {&record.F1, &record.F2, &record.F3};
            for (int k = 0; k < 3; ++k) {
                const int c = kTable[h].Formant[static_cast<std::size_t>(k)];
                *formants[k] =
                    c > 0 ? static_cast<float>(t.Candidates[static_cast<std::size_t>(c - 1)].F) : 0.f;
            }
        }
        // An empty record keeps the formant values it had, and those are copied here too.
        record.F1Initial = record.F1;
        record.F2Initial = record.F2;
        record.F3Initial = record.F3;
        // A stored 0 becomes -1 and ends the chain; another value selects the hypothesis for the
        // previous record.
        h = t.Back[static_cast<std::size_t>(h)] - 1;
    }
}

} // namespace vk27
