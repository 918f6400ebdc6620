/*
 * Takes one frame through the two formant stages: samples to predictor coefficients, then
 * coefficients to roots and F1 ... F3. The record is the only link between the stages, so
 * LpcIntoFrame must have filled it before FormantsIntoFrame reads it. The root stage overwrites
 * the coefficients it started from.
 */
#include "spectral/FrameLpc.h"

#include <cstddef>

namespace vk27 {

bool LpcIntoFrame(TLpcAnalyser& analyser, const TFrameLpcSettings& settings, std::span<const float> buffer,
                  int n, std::span<double> coefs, TFFBFrame& record)
{
    const int order = settings.Order;
    if (order < 0 || order > kMaxLpcOrder || order > record.Capacity() ||
        coefs.size() < static_cast<std::size_t>(order) + 1)
        return false;
    TFrameLpc level;
    if (!analyser.AnalyseFrame(buffer, n, order, settings.Alpha, settings.Weight, settings.LevelFactor, coefs,
                               level))
        return false;
    if (!record.SetCoefs(coefs, order))
        return false;
    record.LevelDb = level.LevelDb;
    record.LpcOrder = order;
    return true;
}

bool FormantsIntoFrame(TLpcRootFinder& finder, double periodMs, TFFBFrame& record)
{
    if (record.FrameLength <= 0)
        return true;
    // The stored coefficients are what follows any roots; the finder copies them before writing.
    const std::span<const float> stored = record.Coefs();
    const bool solved =
        finder.FormantsFromStoredLpc(stored, static_cast<int>(stored.size()), periodMs, record);
    // Runs after a failed solve too: PoleCount is 0 then, and F1 ... F3 are rewritten instead of
    // keeping earlier values.
    ChooseFormants(record);
    record.F1Initial = record.F1;
    record.F2Initial = record.F2;
    record.F3Initial = record.F3;
    return solved;
}

} // namespace vk27
