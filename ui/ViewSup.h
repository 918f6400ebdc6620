// The attachment of plots and control-bar panels to one wave object of the set, the base of the
// panels, and a panel with a text that is refreshed at once or a moment after a burst of cursor
// moves.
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

/// The attachment of a view to one wave object of the set and to the set itself: the one link
/// that hears the wave object's notifications and passes them on to the view.
class TViewSupP : public TGenSup {
public:
    TViewSupP();

    /// Follows wave (nil: none); a followed object that is left is told first (Detach). Not
    /// counted: the set holds the wave object.
    virtual void Attach(IWaveObj* wave);
    IWaveObj* GetWave() const { return Link.Watched(); }
    /// The set the view belongs to (counted; nil: none).
    virtual void SetMultiCh(IMultiWaveObj* multiCh);
    IMultiWaveObj* GetMultiCh() const { return MultiCh.Get(); }

    // The notifications of the followed wave object.
    virtual void Update(std::int32_t /*flags*/) {}
    virtual bool CanDiscard(bool /*ask*/) { return true; }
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
    virtual void Attached() {}

protected:
    ~TViewSupP();

    /// Leaves the followed object without telling Detach and follows wave (nil: none).
    void Follow(IWaveObj* wave) { Link.Watch(wave); }

private:
    class TWaveLnk final : public TWaveView {
    public:
        explicit TWaveLnk(TViewSupP& owner) : Owner(owner) {}
        void Update(std::int32_t flags) override { Owner.Update(flags); }
        bool CanDiscard(bool ask) override { return Owner.CanDiscard(ask); }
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
        TViewSupP& Owner;
    };

    TWaveLnk Link;
    TRef<IMultiWaveObj> MultiCh;
};

/// A view that follows the set: a panel of the control bar.
class TViewSup : public TViewSupP {
public:
    /// A panel whose window has been destroyed follows nothing; one that never had a window
    /// follows (window-less use by its owner).
    void Attach(IWaveObj* wave) override;
    /// Detaches from the wave object first.
    void SetMultiCh(IMultiWaveObj* multiCh) override;

    /// A new window may follow again.
    void WindowCreated() override;
    /// Detaches: a panel without a window hears nothing.
    void WindowDestroyed() override;

    /// Just attached: answered as an image change.
    void Attached() override { ImageChanged(false); }

protected:
    ~TViewSup() = default;

private:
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
