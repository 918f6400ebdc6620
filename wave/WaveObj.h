// The wave object: one displayed channel with its image, view, cursors, marks, display
// settings and observers, and the link through which it follows another wave object.
#pragma once

#include "wave/WaveDef.h"
#include "wave/WaveImg.h"
#include "wave/WaveView.h"

#include <cstdint>
#include <vector>

namespace vk27 {

class TWaveObj;

/// The observer a wave object uses to follow another one (its time axis and cursors).
class TWaveLnk final : public TWaveView {
public:
    explicit TWaveLnk(TWaveObj& owner) : TWaveView(0), Owner(owner) {}

    void ViewChanged() override;
    void ScrollChanged() override;
    void Cursor1Changed() override;
    void Cursor2Changed() override;
    void Attached(IWaveObj* wave) override;

private:
    TWaveObj& Owner;
};

/// One displayed channel. Positions of the view are in the time base of the followed object
/// (own when unlinked); ToOwnIndex and FromOwnIndex convert.
class TWaveObj : public IWaveObjRd {
public:
    TWaveObj();
    ~TWaveObj();

    bool AddView(EWaveView* view, std::int32_t flags) override;
    void RemoveView(EWaveView* view) override;
    IWaveImg* GetImage() override { return Image.Get(); }
    TWaveImg* OwnImage() const { return Image.Get(); }
    bool CanDiscard(bool ask) override;
    void SetSource(IWavePipe* pipe, std::int32_t channel, bool reset) override;
    void ApplyFilter(IWaveFilterC* filter, IWaveObj* source, bool reset) override;
    void Truncate(std::int32_t length) override;
    void SetRange(double range) override;
    void SetOffset(double offset) override;
    void SetUnits(const char* text) override;
    void SetFileName(const char* text) override;
    bool IsLinked() override { return Followed() != nullptr; }
    std::int32_t GetCount() override;
    double GetSamplePeriod() override;
    std::int32_t GetPixelCount() override { return 1024; }
    /// Linear over the view: the view's first sample is pixel 0, its end pixel GetPixelCount.
    std::int32_t SampleToPixel(std::int32_t index) override;
    std::int32_t PixelToSample(std::int32_t pixel) override;
    void SetView(std::int32_t first, std::int32_t last, std::int32_t cursor1, std::int32_t cursor2) override;
    std::int32_t GetViewFirst() override { return ViewFirst; }
    std::int32_t GetViewLast() override { return ViewLast; }
    void SetCursor1(std::int32_t index) override;
    std::int32_t GetCursor1() override { return Cursor1; }
    void SetCursor2(std::int32_t index) override;
    std::int32_t GetCursor2() override { return Cursor2; }
    void SetScrollPos(std::int32_t index) override;
    std::int32_t GetScrollPos() override { return ScrollPos; }
    void SetSpan(std::int32_t first, std::int32_t last) override;
    void SetPair(std::int32_t a, std::int32_t b) override;
    std::int32_t GetSpanFirst() override { return SpanFirst; }
    std::int32_t GetSpanLast() override { return SpanLast; }
    std::int32_t GetPairA() override { return PairA; }
    std::int32_t GetPairB() override { return PairB; }
    void SetYExp(std::int32_t exponent) override;
    std::int32_t GetYExp() override { return YExp; }
    void SetYTic(float tic) override;
    float GetYTic() override { return YTic; }
    void SetDrawMode(std::int32_t mode) override;
    std::int32_t GetDrawMode() override { return DrawMode; }
    void SetRefLevel(float level) override;
    float GetRefLevel() override { return RefLevel; }
    void SetShowRefLevel(bool show) override;
    bool GetShowRefLevel() override { return ShowRefLevel; }
    void SetAttachment(IUnknown* attachment) override;
    IUnknown* GetAttachment() override { return Attachment.Get(); }
    void SetColour(std::int32_t colour) override;
    std::int32_t GetColour() override { return Colour; }
    void SetYShift(std::int32_t shift) override;
    std::int32_t GetYShift() override { return YShift; }

    void Link(IWaveObj* followed) override;
    IWaveObj* GetLink() override { return Followed(); }
    void SetOverlay(IUnknown* overlay) override { Overlay.Reset(overlay); }
    IUnknown* GetOverlay() override { return Overlay.Get(); }
    void ReadSlice(std::int32_t first, std::int32_t last, IWavePipe* replacement) override;

    /// A view position (followed time base) as an own sample index: x (followed period / own
    /// period), rounded ties to even.
    std::int32_t ToOwnIndex(std::int32_t index);
    /// An own sample index in the followed time base.
    std::int32_t FromOwnIndex(std::int32_t index);

    /// Moves the window to start at first keeping its width; a cursor on an edge moves with it.
    void MoveView(std::int32_t first);

    std::int32_t ViewCount() const { return static_cast<std::int32_t>(Views.size()); }

    /// Told by every image this object holds from now on when its samples find no memory
    /// (see TWaveImg::SetMemorySink). Not owned.
    void SetMemorySink(ENotify* sink);

private:
    friend class TWaveLnk;
    struct TViewEntry {
        EWaveView* View;
        std::int32_t Flags;
    };
    IWaveObj* Followed() const { return Lnk.Watched(); }
    double PeriodRatio();
    void ReplaceImage(TWaveImg* image, bool reset);
    /// Holds image, handing it the memory sink (and taking it back from the old one).
    void TakeImage(TWaveImg* image);
    void StoreView(std::int32_t first, std::int32_t last, std::int32_t cursor1, std::int32_t cursor2);
    void StoreScrollPos(std::int32_t index);
    void StoreCursor1(std::int32_t index);
    void StoreCursor2(std::int32_t index);
    void CopyFromFollowed();
    /// Calls event on every view registered now that is still registered when its turn comes.
    template <class TEvent>
    void NotifyViews(TEvent event);
    bool IsRegistered(const EWaveView* view) const;

    TWaveLnk Lnk;
    TRef<TWaveImg> Image;
    TRef<IUnknown> Attachment;
    TRef<IUnknown> Overlay;
    ENotify* MemorySink = nullptr;
    std::vector<TViewEntry> Views; // at most kMaxViews
    std::int32_t Colour = 2;
    std::int32_t YShift = 0;
    std::int32_t YExp = 12;
    float YTic = 0.0f;
    float RefLevel = 0.0f;
    std::int32_t DrawMode = 0;
    bool ShowRefLevel = false;
    std::int32_t ViewFirst = 0;
    std::int32_t ViewLast = 0;
    std::int32_t Cursor1 = 0;
    std::int32_t Cursor2 = 0;
    std::int32_t ScrollPos = 0;
    std::int32_t SpanFirst = 0;
    std::int32_t SpanLast = -1;
    std::int32_t PairA = 0;
    std::int32_t PairB = 0;
    std::int32_t Count2 = 0;
    std::int32_t Count1 = 0;
};

} // namespace vk27
