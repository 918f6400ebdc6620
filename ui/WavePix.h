// The column map of a wave plot: which samples fall into each pixel column, and the cursor
// grabbing that turns clicks on columns into cursor moves.
#pragma once

#include <array>
#include <cstdint>

namespace vk27 {

class IWaveObj;

/// Maps W pixel columns to a sample range. Boundaries[i] is the first sample of column i and
/// Boundaries[W] the end: start + i x span / W rounded to nearest, halves down.
class TWavePix {
public:
    static constexpr std::int32_t kMaxColumns = 8192;

    TWavePix();

    /// A new range; every boundary is computed afresh.
    void SetRange(std::int32_t start, std::int32_t end);
    /// k < 0 moves the map -k columns later in time (the strip moved forward), k > 0 k columns
    /// earlier; the boundaries keep their rounding phase.
    void ShiftColumns(std::int32_t k);
    /// n > kMaxColumns is kMaxColumns, n <= 0 is 1024; a change recomputes the map.
    void SetColumnCount(std::int32_t n);
    /// Follows a new shown range of a wave of total samples: changed (the range moved), redraw
    /// (the columns must be computed again), shift (columns the old ones moved by).
    void UpdateRange(std::int32_t total, std::int32_t start, std::int32_t end, bool& changed, bool& redraw,
                     std::int32_t& shift);
    /// -1 before the range, W at or after its end.
    std::int32_t ColumnOf(std::int32_t sample) const;
    /// Boundaries[column] for 0 <= column <= W, else 0.
    std::int32_t SampleAt(std::int32_t column) const;

    std::int32_t ColumnCount() const { return W; }
    std::int32_t Boundary(std::int32_t i) const { return Boundaries[static_cast<std::size_t>(i)]; }
    std::int32_t GetRangeStart() const { return RangeStart; }
    std::int32_t GetRangeEnd() const { return RangeEnd; }
    /// Whether the map's phase is that of a fresh SetRange at its first boundary.
    bool IsAligned() const { return Phase == 0; }

private:
    /// Boundary of column j counted from the column where the present rounding started.
    std::int32_t StepBoundary(std::int64_t j) const;
    void Fill();

    std::array<std::int32_t, kMaxColumns + 1> Boundaries{};
    std::int32_t W = 1024;
    std::int32_t RangeStart = 0;
    std::int32_t RangeEnd = 0;
    std::int32_t Base = 0;  // sample of the column where the rounding started
    std::int64_t Phase = 0; // columns between that column and column 0
    std::int32_t Span = 0;  // samples per W columns
};

/// The column map with cursor grabbing.
class TWavePixView : public TWavePix {
public:
    bool NearInitial(IWaveObj& wave, std::int32_t x) const;
    bool NearFinal(IWaveObj& wave, std::int32_t x) const;
    /// A press at column x: grabs a cursor near it, or brings one that lies outside the strip.
    void CursorMouseDown(IWaveObj& wave, std::int32_t x);
    /// While a cursor is grabbed, places it at x plus the grab offset.
    void CursorMouseMove(IWaveObj& wave, std::int32_t x);
    void Release() { GrabbedInitial = GrabbedFinal = false; }
    bool IsGrabbing() const { return GrabbedInitial || GrabbedFinal; }

    bool GrabbedInitial = false;
    bool GrabbedFinal = false;
    bool AllowOutside = true;
    std::int32_t GrabOffset = 0;

private:
    void PlaceInitial(IWaveObj& wave, std::int32_t x) const;
    void PlaceFinal(IWaveObj& wave, std::int32_t x) const;
};

} // namespace vk27
