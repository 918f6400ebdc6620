// The bases of the control-bar panels: a support object that follows one wave object of the set
// like a plot does, and a panel with a text that is refreshed at once or a moment after a burst
// of cursor moves.
#pragma once

#include "ui/framework/GenClss.h"
#include "wave/WaveDef.h"
#include "wave/WaveView.h"

#include <cstdint>
#include <string_view>

namespace vk27 {

/// Moves the view of wave to first..last keeping its cursors; a cursor on the old first or last
/// sample moves with that edge. The wave object limits the view to the wave.
void MoveView(IWaveObj& wave, std::int32_t first, std::int32_t last);

/// A 10 x 10 picture of the program's own for a bitmap button: "ZOOMIN", "ZOOMOUT",
/// "INITLCURSOR" or "FINALCURSOR". A bitmap surface of the adapter (the caller owns it); none for
/// another name or without an adapter.
TWndHandle CreateControlPicture(std::string_view name);

/// A support object that follows one wave object and hears its notifications.
class TViewSup : public TGenSup {
public:
    TViewSup();

    /// Follows wave (nil: none). A panel whose window has been destroyed follows nothing; one
    /// that never had a window follows (window-less use by its owner). Not counted: the set
    /// holds the wave object.
    virtual void Attach(IWaveObj* wave);
    IWaveObj* GetWave() const { return Link.Watched(); }
    /// The set the panel belongs to (counted; nil: none). Detaches from the wave object first.
    virtual void SetMultiCh(IMultiWaveObj* multiCh);
    IMultiWaveObj* GetMultiCh() const { return MultiCh.Get(); }

    /// A new window may follow again.
    void WindowCreated() override;
    /// Detaches: a panel without a window hears nothing.
    void WindowDestroyed() override;

    // The notifications of the followed wave object.
    virtual void ImageChanged(bool /*reset*/) {}
    /// The followed object went away or was left.
    virtual void Detach() {}
    virtual void LengthChanged() {}
    virtual void ViewChanged() {}
    virtual void ScrollChanged() {}
    virtual void Cursor1Changed() {}
    virtual void Cursor2Changed() {}
    virtual void SpanChanged() {}
    virtual void DisplayChanged() {}
    /// Just attached: answered as an image change.
    virtual void Attached() { ImageChanged(false); }

protected:
    ~TViewSup();

private:
    class TLink final : public TWaveView {
    public:
        explicit TLink(TViewSup& owner) : Owner(owner) {}
        void ImageChanged(bool reset) override { Owner.ImageChanged(reset); }
        void Detach() override
        {
            TWaveView::Detach();
            Owner.Detach();
        }
        void LengthChanged() override { Owner.LengthChanged(); }
        void ViewChanged() override { Owner.ViewChanged(); }
        void ScrollChanged() override { Owner.ScrollChanged(); }
        void Cursor1Changed() override { Owner.Cursor1Changed(); }
        void Cursor2Changed() override { Owner.Cursor2Changed(); }
        void SpanChanged() override { Owner.SpanChanged(); }
        void DisplayChanged() override { Owner.DisplayChanged(); }
        void Attached(IWaveObj*) override { Owner.Attached(); }

    private:
        TViewSup& Owner;
    };

    TLink Link;
    TRef<IMultiWaveObj> MultiCh;
    bool WindowGone = false;
};

/// A panel with a text: Refresh formats it at once, RefreshLater 200 ms after the last call of a
/// burst, so that dragging a cursor does not reformat at every move.
class TWaveCtrlSup : public TViewSup {
public:
    static constexpr std::int32_t kRefreshDelayMs = 200;

    TWaveCtrlSup();

    virtual void ClearText() {}
    virtual void UpdateText() {}
    /// UpdateText when a wave object is followed.
    void Refresh();
    /// Starts the delay (a running one is left running); without a window, Refresh at once.
    void RefreshLater();
    bool IsRefreshPending() const { return Timer.IsStarted(); }
    /// Ends a pending delay now with its refresh.
    void FinishRefresh();

    void Detach() override { ClearText(); }
    void WindowDestroyed() override;

protected:
    ~TWaveCtrlSup() = default;

private:
    TInvokeTimer Timer;
};

} // namespace vk27
