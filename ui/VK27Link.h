// Window links: the main window reaches its child windows through small counted objects of one
// shape. TMultiChLink is the window side of the channel set: the stack of channel plots.
#pragma once

#include "ui/ViewSup.h"
#include "ui/WaveSup.h"
#include "ui/framework/UpdThread.h"
#include "wave/MultiCh.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace vk27 {

/// The link operations every child window offers its main window.
class IWndLink : public IUnknown {
public:
    virtual void Close() = 0;            // 3: destroys the child window
    virtual void Show(bool visible) = 0; // 4
    virtual bool IsOpen() = 0;           // 5: the child window exists
    virtual void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0; // 6
    /// 7: the child inside parent, owned by the link.
    virtual bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        TWndHandle parent) = 0;

protected:
    IWndLink() = default;
    ~IWndLink() = default;
};

/// A link that owns one window-support object (one reference, released at destruction): the
/// operations of IWndLink, on any of the links' interfaces.
template <class TInterface>
class TWndLinkOf : public TInterface {
public:
    explicit TWndLinkOf(TGenSup* sup) : Sup(sup) {}

    void Close() override
    {
        if (Sup)
            Sup->DestroyPlatformWindow();
    }
    void Show(bool visible) override
    {
        if (Sup)
            Sup->Show(visible);
    }
    bool IsOpen() override { return Sup && Sup->HasWindow(); }
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override
    {
        if (Sup)
            Sup->Place(x, y, std::max(0, width), std::max(0, height));
    }
    bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                TWndHandle parent) override
    {
        return Sup && Sup->CreateChild(x, y, std::max(1, width), std::max(1, height), parent, this);
    }
    TGenSup* GetSup() const { return Sup.Get(); }

protected:
    ~TWndLinkOf() { Close(); }

    TRef<TGenSup> Sup;
};

class TWndLink : public TWndLinkOf<IWndLink> {
public:
    explicit TWndLink(TGenSup* sup) : TWndLinkOf<IWndLink>(sup) {}

protected:
    ~TWndLink() = default;
};

/// The channel selector's link.
class IChSelect : public IWndLink {
public:
    virtual void SetChannel(std::int32_t index) = 0;      // 8
    virtual std::int32_t GetChannel() = 0;                // 9
    virtual void SetChannelCount(std::int32_t count) = 0; // 10: hidden below 2

protected:
    ~IChSelect() = default;
};

/// The cursor control's link.
class IWaveCursor : public IWndLink {
public:
    /// 8, 9: the cursor set to its own position, which tells every view.
    virtual void ReassertCursor1() = 0;
    virtual void ReassertCursor2() = 0;
    /// 10: the control's slider moved by n and applied as a move of the user.
    virtual void StepCursor(std::int32_t n) = 0;

protected:
    ~IWaveCursor() = default;
};

/// The vertical scale control's link.
class IWaveScale : public IWndLink {
public:
    virtual void AttachChannel(std::int32_t index) = 0; // 8: 0 the selected channel
    virtual void StepScale(std::int32_t n) = 0;         // 9

protected:
    ~IWaveScale() = default;
};

/// The scroll bar's link.
class IWaveScroll : public IWndLink {
protected:
    ~IWaveScroll() = default;
};

/// The zoom control's link.
class IWaveZoom : public IWndLink {
public:
    virtual void ZoomIn() = 0;  // 8: to the cursor interval; refused beyond 10 levels
    virtual void ZoomOut() = 0; // 9: one level back

protected:
    ~IWaveZoom() = default;
};

/// The channel set a link's control shows: channel i of it (0: the selected one), null when
/// there is no set or i lies outside 0..its channel count.
IWaveObj* LinkChannel(IMultiCh* set, std::int32_t index);

class TChSelectSup;
class TCursorSup;
class TScaleSup;
class TScrollSup;
class TZoomSup;

/// The channel selector of the control bar, made with its control id.
class TChSelectLink : public TWndLinkOf<IChSelect> {
public:
    static constexpr std::int32_t kWidth = 56;
    static constexpr std::int32_t kHeight = 22;

    TChSelectLink(std::int32_t id, IMultiCh* set);

    /// A child of 56 x 22 with the link's id.
    bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                TWndHandle parent) override;
    void SetChannel(std::int32_t index) override;
    std::int32_t GetChannel() override;
    void SetChannelCount(std::int32_t count) override;
    TChSelectSup& Selector() const;

protected:
    ~TChSelectLink() = default;

private:
    std::int32_t Id;
    TRef<IMultiCh> Set;
};

/// How a control of the bar is made and moved.
struct TControlShape {
    std::int32_t Width;
    bool OwnDrawingContext; ///< the control paints all of itself
    bool KeepsSizeOnMove;
};

/// A link of the control bar around a view control TSup of Shape.Width x 22: made with its control
/// id and the channel set it works on (counted), and attached to the set's selected channel
/// whenever it is created.
template <class TInterface, class TSup, TControlShape Shape>
class TControlLink : public TWndLinkOf<TInterface> {
public:
    static constexpr std::int32_t kWidth = Shape.Width;
    static constexpr std::int32_t kHeight = 22;

    /// kWidth x kHeight whatever the size asked, then attached to the selected channel.
    bool Create(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, TWndHandle parent) override
    {
        TGenSup& sup = *this->Sup;
        const bool made = Shape.OwnDrawingContext ? sup.CreateOwnDCChild(x, y, kWidth, kHeight, parent, this)
                                                  : sup.CreateChild(x, y, kWidth, kHeight, parent, this);
        if (!made)
            return false;
        static_cast<TViewSupP&>(sup).Attach(LinkChannel(Set.Get(), 0));
        return true;
    }
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override
    {
        if (Shape.KeepsSizeOnMove)
            this->Sup->Place(x, y, kWidth, kHeight);
        else
            TWndLinkOf<TInterface>::Move(x, y, width, height);
    }
    TSup& Control() const { return static_cast<TSup&>(*this->Sup); }

protected:
    /// sup: a new TSup, which the link holds.
    TControlLink(TGenSup* sup, std::int32_t id, IMultiCh* set) : TWndLinkOf<TInterface>(sup), Id(id), Set(set)
    {
    }
    ~TControlLink() = default;

    std::int32_t Id;
    TRef<IMultiCh> Set;
};

class TCursorCtlLink : public TControlLink<IWaveCursor, TCursorSup, TControlShape{174, false, false}> {
public:
    TCursorCtlLink(std::int32_t id, IMultiCh* set);

    void ReassertCursor1() override;
    void ReassertCursor2() override;
    void StepCursor(std::int32_t n) override;

protected:
    ~TCursorCtlLink() = default;
};

class TScaleCtlLink : public TControlLink<IWaveScale, TScaleSup, TControlShape{130, false, false}> {
public:
    TScaleCtlLink(std::int32_t id, IMultiCh* set);

    void AttachChannel(std::int32_t index) override;
    void StepScale(std::int32_t n) override;

protected:
    ~TScaleCtlLink() = default;
};

/// Drawn with its own drawing context.
class TScrollCtlLink : public TControlLink<IWaveScroll, TScrollSup, TControlShape{250, true, true}> {
public:
    /// list: the update list that paces the bar's repeats (null: none; not owned).
    TScrollCtlLink(std::int32_t id, IMultiCh* set, TUpdList* list = nullptr);

protected:
    ~TScrollCtlLink() = default;
};

class TZoomCtlLink : public TControlLink<IWaveZoom, TZoomSup, TControlShape{184, false, true}> {
public:
    TZoomCtlLink(std::int32_t id, IMultiCh* set);

    void ZoomIn() override;
    void ZoomOut() override;

protected:
    ~TZoomCtlLink() = default;
};

/// Where the spectrum window goes when it is not docked: 624 x 280, centred across the desktop,
/// its top 310 above the desktop's bottom.
TRect SpectrumWindowRect(const TRect& desktop);

/// The stack of up to 32 channel plots of the main window, and the set's channel layer: the
/// set makes its channels here and asks here for their layout.
class TMultiChLink : public IWndLink, public IChannelLayer {
public:
    static constexpr std::int32_t kMaxPanes = 32;
    /// Top of the panes until the first Move: below the main window's button row.
    static constexpr std::int32_t kPaneTop = 48;

    TMultiChLink() = default;

    /// The set whose channels the panes show (not counted: the set holds the link as its layer).
    void SetMultiCh(TMultiCh* set) { Set = set; }
    TMultiCh* GetMultiCh() const { return Set; }
    /// What the panes' "Wave plot" popup entry runs.
    void SetPlotDialog(std::function<void(TWaveSup&)> action) { PlotDialog = std::move(action); }
    /// The readout every pane shows under its cursors ("endpoints" unless changed).
    void SetReadoutKind(const std::string& kind);

    /// n > 32 or n < 0 is ignored. Makes panes until n exist (as children of the parent, when
    /// there is one), then n is the requested count; surplus panes stay until RemoveSurplus.
    void SetChannelCount(std::int32_t n);
    /// The requested count when above 0, else the created one.
    std::int32_t GetChannelCount() const { return Requested > 0 ? Requested : Created; }
    std::int32_t GetCreatedCount() const { return Created; }
    /// Destroys the panes above the requested count.
    void RemoveSurplus();
    /// Pane i (1..created), null outside.
    TWaveSup* GetPane(std::int32_t i) const;
    /// The channel pane i shows, null outside 1..created or without one.
    TWaveObjSup* GetWaveObject(std::int32_t i) const;
    /// Attaches pane i to channel i of the set for every created pane.
    void AttachChannels();

    void Close() override;
    void Show(bool visible) override;
    bool IsOpen() override;
    /// Stacks the panes: pane i of n spans y + height (i - 1) / n to y + height i / n.
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                TWndHandle parent) override;

    /// The update list of the set's window side: the panes' column computation and readout
    /// steps. It is paced from pane 1's window while that exists; FinishUpdates runs it out.
    TUpdList& GetUpdList() { return UpdList; }
    /// Every shown pane's strip stacked from top at integer scale; the next top.
    std::int32_t DrawStrips(TWndDraw& draw, std::int32_t top, std::int32_t scale);
    /// The time axis of pane 1; top unchanged without a pane.
    std::int32_t DrawTimeAxis(TWndDraw& draw, std::int32_t top, std::int32_t scale);

    TWaveObj* CreateChannel() override;
    void Layout(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t count) override;

protected:
    ~TMultiChLink();

private:
    void ReleasePane(TWaveSup& pane);

    TMultiCh* Set = nullptr;
    TWndHandle Parent;
    std::int32_t Created = 0;
    std::int32_t Requested = 0;
    TUpdList UpdList; // before the panes, which leave it when they go
    std::array<TRef<TWaveSup>, kMaxPanes> Panes;
    std::function<void(TWaveSup&)> PlotDialog;
    std::string ReadoutKind = "endpoints";
    std::int32_t Rect[4] = {0, 0, 0, 0};
};

} // namespace vk27
