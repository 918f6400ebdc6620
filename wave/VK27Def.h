// Event sinks and abstract classes of the analyses that the wave model hands out: epoch
// finders, readouts, analysis windows and numeric analysers.
#pragma once

#include "wave/WaveDef.h"

#include <cstdint>

namespace vk27 {

class IMultiCh;
class TGenWnd;

/// Event sink of the numeric analysers. Owned by whoever made it.
class ENumericView {
public:
    virtual void Changed() = 0;     // 0: a new result is ready
    virtual void CursorMoved() = 0; // 1: a cursor of a bound channel moved

protected:
    ~ENumericView() = default;
};

/// Event sink of the formant computation: one frame or the whole pass is done.
class EGetFormants {
public:
    virtual void FormantsDone(std::int32_t code) = 0; // 0

protected:
    ~EGetFormants() = default;
};

/// Finds glottal epochs in a source and yields an F0 channel.
class IEpochFinder : public IUnknown {
public:
    virtual void GetDescriptor(IWaveDescriptorC** descriptor) = 0; // 3: of the F0 channel
    virtual void Connect(IWaveSourceC* source) = 0;                // 4: nil detaches
    /// 5: the next epoch (start and length in samples, F0 in Hz) within its voiced segment.
    virtual bool FindNext(std::int32_t* epochStart, std::int32_t* epochLength, double* f0Hz,
                          std::int32_t* segmentStart, std::int32_t* segmentLength) = 0;
    virtual bool AtEnd() = 0; // 6

protected:
    IEpochFinder() = default;
    ~IEpochFinder() = default;
};

/// A numeric readout of one wave object between its cursors.
class IWaveReadout : public IUnknown {
public:
    virtual void Start(IWaveObj* wave) = 0; // 3
    /// 4: the readout text; true when it is finished.
    virtual bool GetText(IWaveObj* wave, char* buffer, std::int32_t size) = 0;

protected:
    IWaveReadout() = default;
    ~IWaveReadout() = default;
};

/// An analysis shown in its own window.
class IWaveAnalyser : public IUnknown {
public:
    virtual void Attach(IWaveObj* plotWave) = 0;                      // 3: nil detaches
    virtual void Open(IMultiCh* set, TGenWnd* parent) = 0;            // 4
    virtual void GetTitle(char* buffer, std::int32_t size) = 0;       // 5
    virtual bool SameAs(IWaveAnalyser* other) = 0;                    // 6
    virtual void BindFromSet(IMultiCh* set) = 0;                      // 7
    virtual void ApplyReadout() = 0;                                  // 8
    virtual bool Save(const char* fileName, std::int32_t format) = 0; // 9

protected:
    IWaveAnalyser() = default;
    ~IWaveAnalyser() = default;
};

/// An analysis whose result is a few numbers.
class INumericAnalyser : public IUnknown {
public:
    virtual void Update() = 0;                                 // 3
    virtual void GetText(char* buffer, std::int32_t size) = 0; // 4
    virtual void SetSink(ENumericView* sink) = 0;              // 5: not counted; nil clears
    virtual bool Bind(IMultiCh* set) = 0;                      // 6
    virtual bool Rebind() = 0;                                 // 7
    virtual bool SameAs(INumericAnalyser* other) = 0;          // 8

protected:
    INumericAnalyser() = default;
    ~INumericAnalyser() = default;
};

} // namespace vk27
