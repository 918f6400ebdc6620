// The label strip under the wave plots: each label of the wave as its text between two ticks,
// time-aligned with the plots, read from the label file a few lines at each update step.
#pragma once

#include "plots/LabelFile.h"
#include "ui/VK27Link.h"
#include "ui/ViewSup.h"
#include "ui/WavePix.h"
#include "ui/framework/UpdThread.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

/// Draws the labels it reads through its operations, on the column map of the plots.
class TLabelDraw : public TViewSup {
public:
    static constexpr std::int32_t kTickHeight = 5;
    static constexpr std::int32_t kPendingTickHeight = 10;
    static constexpr std::int32_t kFootWidth = 5;

    TLabelDraw() = default;

    /// The column of sample on the strip: -1 before the view, the width at or after its end.
    virtual std::int32_t ColumnOf(std::int32_t sample);
    virtual std::int32_t LabelCount() = 0;
    /// Empty outside 1..LabelCount.
    virtual void LabelText(std::int32_t i, std::string& text) = 0;
    /// 0 outside 1..LabelCount.
    virtual std::int32_t LabelStart(std::int32_t i) = 0;
    virtual std::int32_t LabelEnd(std::int32_t i) = 0;
    /// -1 when not fixed.
    virtual std::int32_t PendingStart() = 0;
    virtual std::int32_t PendingEnd() = 0;
    /// The "Label plot" dialog (closingAllowed: it offers "Close label"); the "Mark label" one.
    virtual void ChooseFile(bool closingAllowed) = 0;
    virtual void MarkLabel() = 0;

    /// The strip cleared to light grey, then every label and the pending marks.
    void Paint(TWndDraw& draw, const TRect& rect) override;
    /// The labels onto another device at scale k (below 1 is 1): black lines k wide and text
    /// 30 k high, from top; the height used.
    std::int32_t DrawLabels(TWndDraw& draw, std::int32_t top, std::int32_t scale);
    /// "Label" and "Mark label".
    void ContextMenu(std::int32_t x, std::int32_t y) override;
    void Resized() override;

    void ViewChanged() override;
    void LengthChanged() override { ViewChanged(); }
    void Detach() override;

    std::int32_t GetWidth() const { return Pix.ColumnCount(); }
    const TWavePix& GetPix() const { return Pix; }

    // Context-menu ids.
    static constexpr std::int32_t kChooseItem = 1;
    static constexpr std::int32_t kMarkItem = 2;

protected:
    ~TLabelDraw() = default;

    /// The map follows the wave's view anew (a new wave, a new size).
    void ResetPix();

private:
    void PaintLabel(TWndDraw& draw, std::int32_t i, std::int32_t height);
    void PaintTick(TWndDraw& draw, std::int32_t column, std::int32_t height, std::int32_t foot);

    TWavePix Pix;
    std::int32_t Height = 0;
};

/// The labels of the wave the strip follows, from its label file.
class TLabelSup : public TLabelDraw {
public:
    TLabelSup();

    std::int32_t LabelCount() override { return Store.GetCount(); }
    void LabelText(std::int32_t i, std::string& text) override { text = Store.GetLabel(i).Text; }
    std::int32_t LabelStart(std::int32_t i) override { return Store.GetLabel(i).Start; }
    std::int32_t LabelEnd(std::int32_t i) override { return Store.GetLabel(i).End; }
    std::int32_t PendingStart() override { return Store.PendingStart; }
    std::int32_t PendingEnd() override { return Store.PendingEnd; }
    void ChooseFile(bool) override {}
    void MarkLabel() override {}

    /// The list whose steps read the file (not owned; nil: none, the file is then read at once).
    void SetUpdList(TUpdList* list);
    /// A name the user chose (its case kept): read again and painted.
    void SetLabelFile(const std::string& name);
    /// Appends the pending label (the cursors where nothing is fixed); on success the initial
    /// cursor moves to its end.
    bool MarkPending();
    /// One reading step, as the update list runs it.
    void ReadStep();
    /// The labels that overlap the cursor interval, a line each: "Label\t" start "\t" end
    /// "\tms\t" text.
    std::vector<std::string> ReadoutLines();

    TLabelStore& GetStore() { return Store; }

    void ImageChanged(bool reset) override;
    void Detach() override;
    void TypeName(std::string& text) override { text = "TLabelSup"; }
    void WindowDestroyed() override;

protected:
    ~TLabelSup();

private:
    class TReadStep final : public TListedUpdate {
    public:
        explicit TReadStep(TLabelSup& owner) : Owner(owner) {}
        void Update(std::int32_t) override { Owner.ReadStep(); }

    private:
        TLabelSup& Owner;
    };

    /// Opens the file and lists the reading steps.
    void StartReading();

    TLabelStore Store;
    TReadStep Reader;
    TUpdList* List = nullptr;
    std::string WaveName;
};

/// The main window's link to its label strip.
class TLabelWndLink : public TWndLinkOf<IWndLink> {
public:
    /// sup: the strip the link holds (one reference).
    explicit TLabelWndLink(TLabelSup* sup) : TWndLinkOf<IWndLink>(sup) {}

    TLabelSup& Strip() const { return static_cast<TLabelSup&>(*Sup); }

protected:
    ~TLabelWndLink() = default;
};

} // namespace vk27
