// Window links: the main window reaches its child windows through small counted objects of one
// shape. TMultiChLink is the window side of the channel set: the stack of channel plots.
#pragma once

#include "ui/WaveSup.h"
#include "ui/framework/UpdThread.h"
#include "wave/MultiCh.h"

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

/// A link that owns one window-support object.
class TWndLink : public IWndLink {
public:
    explicit TWndLink(TGenSup* sup) : Sup(sup) {}

    void Close() override;
    void Show(bool visible) override;
    bool IsOpen() override;
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                TWndHandle parent) override;
    TGenSup* GetSup() const { return Sup.Get(); }

protected:
    ~TWndLink();

private:
    TRef<TGenSup> Sup;
};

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
    /// Pane i (1..created), nil outside.
    TWaveSup* GetPane(std::int32_t i) const;
    /// The channel pane i shows, nil outside 1..created or without one.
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
