// The label strip's dialogs: "Mark label" (the label of the cursor interval, with locks that fix
// its start and end at different moments), "Label plot" (which label file, to view it, or to
// close the strip), and the viewer of a label file's text.
#pragma once

#include "plots/ui/LabelSup.h"
#include "ui/framework/GenDlg.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk27 {

/// The strip that opens the dialogs.
class TLabelSupDlg : public TLabelSup {
public:
    /// "Label plot"; closingAllowed offers "Close label", which closes the strip.
    void ChooseFile(bool closingAllowed) override;
    /// "Mark label".
    void MarkLabel() override;
    /// Called after the strip's window was closed from its dialog (the main window lays out
    /// again).
    void SetClosedHandler(std::function<void()> handler) { Closed = std::move(handler); }
    void TypeName(std::string& text) override { text = "TLabelSupDlg"; }

protected:
    ~TLabelSupDlg() = default;

private:
    std::function<void()> Closed;
};

class TMarkLabelDlg : public TGenDlg {
public:
    static constexpr std::int32_t kTextId = 201;
    static constexpr std::int32_t kInitialLockId = 202;
    static constexpr std::int32_t kFinalLockId = 203;
    static constexpr std::int32_t kWriteId = 204;

    explicit TMarkLabelDlg(TLabelSup& strip);

    bool CreateControls() override;
    bool OkPressed() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;

    TWndHandle GetFileEdit() const { return FileEdit; }
    TWndHandle GetTextEdit() const { return TextEdit; }
    TWndHandle GetInitialEdit() const { return InitialEdit; }
    TWndHandle GetFinalEdit() const { return FinalEdit; }
    TWndHandle GetInitialLock() const { return InitialLock; }
    TWndHandle GetFinalLock() const { return FinalLock; }
    TWndHandle GetWriteCheck() const { return WriteCheck; }

protected:
    ~TMarkLabelDlg() = default;

private:
    /// A lock was clicked: fixes its mark at its cursor, or releases it.
    void LockClicked(bool initial);
    /// "write label to file" checked again: both marks are released.
    void WriteClicked();
    void ShowTimes();
    void EnableFileFields(bool enabled);

    TRef<TLabelSup> Strip;
    TWndHandle FileEdit;
    TWndHandle TextEdit;
    TWndHandle InitialEdit;
    TWndHandle FinalEdit;
    TWndHandle InitialLock;
    TWndHandle FinalLock;
    TWndHandle WriteCheck;
};

class TViewLabelDlg : public TGenDlg {
public:
    static constexpr std::int32_t kFileId = 201;
    static constexpr std::int32_t kBrowseId = 202;
    static constexpr std::int32_t kViewId = 203;
    static constexpr std::int32_t kCloseId = 204;

    TViewLabelDlg(TLabelSup& strip, bool closingAllowed);

    bool CreateControls() override;
    bool OkPressed() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;

    /// OK with "Close label" checked.
    bool CloseChosen() const { return CloseStrip; }
    TWndHandle GetFileEdit() const { return FileEdit; }
    TWndHandle GetBrowseButton() const { return BrowseButton; }
    TWndHandle GetViewButton() const { return ViewButton; }
    TWndHandle GetCloseCheck() const { return CloseCheck; }

protected:
    ~TViewLabelDlg() = default;

private:
    void Browse();
    void View();

    TRef<TLabelSup> Strip;
    bool ClosingAllowed;
    bool CloseStrip = false;
    TWndHandle FileEdit;
    TWndHandle BrowseButton;
    TWndHandle ViewButton;
    TWndHandle CloseCheck;
};

/// A window that shows the lines of a text file as they stand; a click in its upper half pages
/// back, in its lower half on.
class TTextViewSup : public TGenSup {
public:
    /// Reads the file; false when it cannot be read.
    bool Load(const std::string& fileName);
    /// A top-level window captioned with the file's name.
    bool Open(TWndHandle owner);

    const std::vector<std::string>& GetLines() const { return Lines; }
    std::int32_t GetTopLine() const { return TopLine; }

    void Paint(TWndDraw& draw, const TRect& rect) override;
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override;
    void CloseRequested() override { DestroyPlatformWindow(); }
    void TypeName(std::string& text) override { text = "TTextViewSup"; }

protected:
    ~TTextViewSup() = default;

private:
    std::int32_t LinesShown();

    std::string FileName;
    std::vector<std::string> Lines;
    std::int32_t TopLine = 0;
    std::int32_t LineHeight = 16;
};

} // namespace vk27
