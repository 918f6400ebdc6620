// The drawing the clipboard tests copy: two plot strips above a line of text. Shared by the
// tests and the program that offers it from another process.
#pragma once

#include "platform/WindowAdapter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vk27 {

inline constexpr std::int32_t kCopyWidth = 120, kCopyHeight = 50;
/// The strips keep above this row, the text below it.
inline constexpr std::int32_t kCopyTextTop = 36;
inline constexpr TColour kCopyStripColour = RGB(200, 20, 40);

/// Tops and bottoms of count columns whose rows swing around mid: a wave-like strip.
inline void WaveStrip(std::int32_t count, std::int32_t mid, std::int32_t swing,
                      std::vector<std::int32_t>& tops, std::vector<std::int32_t>& bottoms)
{
    tops.clear();
    bottoms.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t a = (i * 7) % (2 * swing + 1) - swing;
        const std::int32_t b = (i * 3) % (swing + 1);
        tops.push_back(mid - std::abs(a) - 1);
        bottoms.push_back(mid + b + 1);
    }
}

inline void DrawPlotCopy(IWindowAdapter& adapter, TWndHandle surface)
{
    std::vector<std::int32_t> tops, bottoms;
    WaveStrip(60, 12, 8, tops, bottoms);
    adapter.FillColumns(surface, 0, 1, tops.data(), bottoms.data(), 60, kCopyStripColour);
    WaveStrip(60, 24, 9, tops, bottoms);
    adapter.FillColumns(surface, 60, 1, tops.data(), bottoms.data(), 60, RGB(20, 40, 200));
    TTextStyle style;
    style.Opaque = false;
    adapter.DrawText(surface, 2, kCopyTextTop, "Amp 0.25 s", style);
}

} // namespace vk27
