// The abstract wave classes: pull sources and filters (which cross into filter modules),
// push pipes and receivers, channel images, displayed wave objects and the channel set,
// and the observer of a wave object.
#pragma once

#include "wave/COMDef.h"
#include "wave/Notify.h"
#include "wave/WaveDescriptor.h"

#include <cstdint>

namespace vk27 {

class IConsoleOutC;
class INumStreamC;
class IWaveObj;

/// Booleans that cross into modules are 32-bit: 0 is false, anything else true.
using TBoolC = std::int32_t;

/// A stream of calibrated 32-bit samples read by a consumer.
class IWaveSourceC : public IUnknown { // slots 0-2 are IUnknown's
public:
    /// 3: description of what Read delivers, one reference added for the caller.
    virtual void GetDescriptor(IWaveDescriptorC** descriptor) = 0;
    /// 4: up to count further samples into buffer; got = 0 at the end.
    virtual void Read(float* buffer, std::int32_t count, std::int32_t* got) = 0;
    virtual void Close() = 0;              // 5: drops the connection upstream
    virtual TBoolC AtEnd() = 0;            // 6: no further sample will come
    virtual void SetHold(TBoolC hold) = 0; // 7: while set, the upstream image keeps its samples

protected:
    IWaveSourceC() = default;
    ~IWaveSourceC() = default;
};

/// Console sink of a module filter.
class IConsoleOutC : public IUnknown {
public:
    virtual void TextOut(const char* text) = 0;                                          // 3
    virtual void TextOutLn(const char* text) = 0;                                        // 4
    virtual void OutLn() = 0;                                                            // 5
    virtual void IntOut(std::int32_t value, std::int32_t width) = 0;                     // 6
    virtual void DoubleOut(double value, std::int32_t width, std::int32_t decimals) = 0; // 7
    virtual TBoolC GetTime(double* seconds) = 0;                                         // 8

protected:
    IConsoleOutC() = default;
    ~IConsoleOutC() = default;
};

/// Numbers read from a text file by a module filter.
class INumStreamC : public IUnknown {
public:
    virtual TBoolC Open(const char* name) = 0;    // 3
    virtual TBoolC ReadSingle(float* value) = 0;  // 4
    virtual TBoolC ReadDouble(double* value) = 0; // 5
    virtual TBoolC NextLine() = 0;                // 6
    virtual void Close() = 0;                     // 7

protected:
    INumStreamC() = default;
    ~INumStreamC() = default;
};

/// A filter is a source that reads other sources.
class IWaveFilterC : public IWaveSourceC {
public:
    /// 8: closes any previous input, takes sources[0] (count 0 disconnects), resets the filter.
    virtual void Connect(IWaveSourceC** sources, std::int32_t count) = 0;
    virtual void SetParams(const double* params, std::int32_t count) = 0; // 9
    virtual void SetConsole(IConsoleOutC* console) = 0;                   // 10
    virtual void SetNumStream(INumStreamC* stream) = 0;                   // 11

protected:
    IWaveFilterC() = default;
    ~IWaveFilterC() = default;
};

/// Formats of IWaveReceiver::Receive; only the low 12 bits of a format are significant.
inline constexpr std::int32_t kFormatRaw16 = 2;
inline constexpr std::int32_t kFormatFloat32 = 4;
inline constexpr std::int32_t kFormatFloat64 = 5;
inline constexpr std::int32_t kFormatMask = 0xFFF;

/// The sink into which pipes deliver samples.
class IWaveReceiver : public IUnknown {
public:
    /// 3: count samples of format at data, stride in elements (0 repeats one element).
    virtual void Receive(const void* data, std::int32_t format, std::int32_t stride, std::int32_t count) = 0;
    virtual std::int32_t GetFilled() = 0; // 4: samples received so far

protected:
    IWaveReceiver() = default;
    ~IWaveReceiver() = default;
};

/// A producer that pushes samples into a receiver.
class IWavePipe : public IUnknown {
public:
    virtual void GetDescriptor(IWaveDescriptorC** descriptor) = 0; // 3: one reference added
    /// 4: pushes up to count samples of channel into receiver; whether more data remains.
    virtual bool Deliver(IWaveReceiver* receiver, std::int32_t channel, std::int32_t count) = 0;
    virtual void SetHold(bool hold) = 0; // 5: passed on to the pipe's source

protected:
    IWavePipe() = default;
    ~IWavePipe() = default;
};

/// The samples of one channel in memory as 16-bit raw values.
class IWaveImg : public IUnknown {
public:
    virtual void GetUnits(char* buffer, std::int32_t length) = 0;       // 3
    virtual void GetFileName(char* buffer, std::int32_t length) = 0;    // 4
    virtual void GetChannelName(char* buffer, std::int32_t length) = 0; // 5
    virtual void GetPresetName(char* buffer, std::int32_t length) = 0;  // 6
    virtual double GetSamplePeriod() = 0;                               // 7: ms
    virtual double GetStartTime() = 0;                                  // 8: ms
    virtual double GetRange() = 0;                                      // 9: 1 when the range is 0
    virtual double GetOffset() = 0;                                     // 10
    virtual std::int32_t GetLog2Range() = 0;                            // 11
    virtual std::int32_t GetFilled() = 0;                               // 12: samples present
    virtual std::int32_t GetCount() = 0;                                // 13: samples it will hold
    /// 14: pulls up to count further samples from the pipe; whether the pipe is still held.
    virtual bool Fill(std::int32_t count) = 0;
    virtual float GetValue(std::int32_t index) = 0; // 15: calibrated; 0 outside 0..filled-1
    /// 16: calibrated values of start..start+count-1 (0 outside the filled ones); returns count.
    virtual std::int32_t ReadValues(float* buffer, std::int32_t start, std::int32_t count) = 0;
    /// 17: raw samples, every stride-th element of buffer (stride < 1 is 1), 0 outside.
    virtual std::int32_t ReadRaw(std::int16_t* buffer, std::int32_t stride, std::int32_t start,
                                 std::int32_t count) = 0;
    /// 18: lowers minimum and raises maximum by the raw samples of first..last clipped to the
    /// filled ones; returns the number examined.
    virtual std::int32_t MinMax(std::int16_t& minimum, std::int16_t& maximum, std::int32_t first,
                                std::int32_t last) = 0;
    virtual void CreateSource(IWaveSourceC** source) = 0;                       // 19: from sample 0
    virtual void CreateFiltered(IWaveFilterC* filter, IWaveImg** image) = 0;    // 20
    virtual void GetDescriptor(IWaveDescriptorC** descriptor) = 0;              // 21: a copy
    virtual void CreateSourceAt(std::int32_t start, IWaveSourceC** source) = 0; // 22

protected:
    IWaveImg() = default;
    ~IWaveImg() = default;
};

/// Flags of IWaveObj::AddView.
inline constexpr std::int32_t kViewSpanUser = 1;   // counts in count1: owns the span and pair
inline constexpr std::int32_t kViewScrollUser = 2; // counts in count2: follows the scroll position
inline constexpr std::int32_t kMaxViews = 128;

/// Observer of a wave object. Every slot does nothing (CanDiscard agrees), so an observer
/// overrides only what it needs. Owned by whoever made it; it detaches before it goes.
class EWaveView : public EUpdateEvent {
public:
    void Update(std::int32_t) override {}                  // 0
    virtual bool CanDiscard(bool /*ask*/) { return true; } // 1
    virtual void ImageChanged(bool /*reset*/) {}           // 2
    virtual void Detach() {}                               // 3: the watched object goes away
    virtual void LengthChanged() {}                        // 4
    virtual void ViewChanged() {}                          // 5
    virtual void ScrollChanged() {}                        // 6
    virtual void Cursor1Changed() {}                       // 7
    virtual void Cursor2Changed() {}                       // 8
    virtual void SpanChanged() {}                          // 9
    virtual void DisplayChanged() {}                       // 10

protected:
    ~EWaveView() = default;
};

/// One displayed channel. View positions are sample indexes in the time base of the object
/// this one follows (its own when it follows none).
class IWaveObj : public IUnknown {
public:
    /// 3: false (and nothing added) when 128 views are held or view is nil.
    virtual bool AddView(EWaveView* view, std::int32_t flags) = 0;
    virtual void RemoveView(EWaveView* view) = 0;                                  // 4: every entry of view
    virtual IWaveImg* GetImage() = 0;                                              // 5: no reference added
    virtual bool CanDiscard(bool ask) = 0;                                         // 6
    virtual void SetSource(IWavePipe* pipe, std::int32_t channel, bool reset) = 0; // 7
    virtual void ApplyFilter(IWaveFilterC* filter, IWaveObj* source, bool reset) = 0; // 8
    virtual void Truncate(std::int32_t length) = 0;                                   // 9
    virtual void SetRange(double range) = 0;                                          // 10
    virtual void SetOffset(double offset) = 0;                                        // 11
    virtual void SetUnits(const char* text) = 0;                                      // 12
    virtual void SetFileName(const char* text) = 0;                                   // 13
    virtual bool IsLinked() = 0;                                                      // 14
    virtual std::int32_t GetCount() = 0;                                              // 15
    virtual double GetSamplePeriod() = 0;                                             // 16: ms
    virtual std::int32_t GetPixelCount() = 0;                                         // 17
    virtual std::int32_t SampleToPixel(std::int32_t index) = 0;                       // 18
    virtual std::int32_t PixelToSample(std::int32_t pixel) = 0;                       // 19
    virtual void SetView(std::int32_t first, std::int32_t last, std::int32_t cursor1,
                         std::int32_t cursor2) = 0;                  // 20
    virtual std::int32_t GetViewFirst() = 0;                         // 21
    virtual std::int32_t GetViewLast() = 0;                          // 22
    virtual void SetCursor1(std::int32_t index) = 0;                 // 23
    virtual std::int32_t GetCursor1() = 0;                           // 24
    virtual void SetCursor2(std::int32_t index) = 0;                 // 25
    virtual std::int32_t GetCursor2() = 0;                           // 26
    virtual void SetScrollPos(std::int32_t index) = 0;               // 27
    virtual std::int32_t GetScrollPos() = 0;                         // 28
    virtual void SetSpan(std::int32_t first, std::int32_t last) = 0; // 29
    virtual void SetPair(std::int32_t a, std::int32_t b) = 0;        // 30
    virtual std::int32_t GetSpanFirst() = 0;                         // 31
    virtual std::int32_t GetSpanLast() = 0;                          // 32
    virtual std::int32_t GetPairA() = 0;                             // 33
    virtual std::int32_t GetPairB() = 0;                             // 34
    virtual void SetYExp(std::int32_t exponent) = 0;                 // 35: 3..14
    virtual std::int32_t GetYExp() = 0;                              // 36
    virtual void SetYTic(float tic) = 0;                             // 37
    virtual float GetYTic() = 0;                                     // 38
    virtual void SetDrawMode(std::int32_t mode) = 0;                 // 39
    virtual std::int32_t GetDrawMode() = 0;                          // 40
    virtual void SetRefLevel(float level) = 0;                       // 41
    virtual float GetRefLevel() = 0;                                 // 42
    virtual void SetShowRefLevel(bool show) = 0;                     // 43
    virtual bool GetShowRefLevel() = 0;                              // 44
    virtual void SetAttachment(IUnknown* attachment) = 0;            // 45
    virtual IUnknown* GetAttachment() = 0;                           // 46
    virtual void SetColour(std::int32_t colour) = 0;                 // 47
    virtual std::int32_t GetColour() = 0;                            // 48
    virtual void SetYShift(std::int32_t shift) = 0;                  // 49
    virtual std::int32_t GetYShift() = 0;                            // 50

protected:
    IWaveObj() = default;
    ~IWaveObj() = default;
};

/// A wave object with its link, overlay and slices.
class IWaveObjRd : public IWaveObj {
public:
    virtual void Link(IWaveObj* followed) = 0;      // 51: nil stops following
    virtual IWaveObj* GetLink() = 0;                // 52: the followed object or nil
    virtual void SetOverlay(IUnknown* overlay) = 0; // 53
    virtual IUnknown* GetOverlay() = 0;             // 54
    /// 55: the new image is the current one with samples first..last (own indexes) taken
    /// from replacement (zeros where it ends; nil gives zeros).
    virtual void ReadSlice(std::int32_t first, std::int32_t last, IWavePipe* replacement) = 0;

protected:
    IWaveObjRd() = default;
    ~IWaveObjRd() = default;
};

inline constexpr std::int32_t kMaxChannels = 32;

/// The set of channels shown together, as file readers fill it.
class IMultiWaveObj : public IUnknown {
public:
    /// 3: starts a rebuild; channel 1, or nil when the data may not be discarded.
    virtual IWaveObj* BeginNew() = 0;
    /// 4: a new channel linked to first, or nil when 32 channels exist.
    virtual IWaveObj* AddChannel(IWaveObj* first) = 0;
    virtual void EndNew() = 0;                            // 5
    virtual std::int32_t GetChannelCount() = 0;           // 6
    virtual IWaveObj* GetChannel(std::int32_t index) = 0; // 7: from 1; 0 = selected
    virtual std::int32_t IndexOf(IWaveObj* wave) = 0;     // 8: 0 when absent
    virtual bool ApplyFilter(IWaveFilterC* filter, IWaveObj* wave, std::int32_t flag) = 0; // 9
    virtual bool GetPlotsShown() = 0;                                                      // 10: plot dialog
    virtual void SetPlotsShown(bool shown) = 0;                                            // 11: plot dialog
    virtual bool CanDiscard(bool ask) = 0;                                                 // 12

protected:
    IMultiWaveObj() = default;
    ~IMultiWaveObj() = default;
};

} // namespace vk27
