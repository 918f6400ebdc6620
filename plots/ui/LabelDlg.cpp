/*
 * Runs the dialogs that mark a label and choose the label file, and shows a file's text in a
 * window of its own. The strip creates a dialog and runs it modally; the dialog works on the strip
 * and its label store directly, and OkPressed applies what was entered. Fixed marks live in the
 * store as sample indexes, with -1 for a mark that is not fixed, so they outlast the dialog that
 * set them.
 */
#include "plots/ui/LabelDlg.h"

#include "text/Numbers.h"
#include "text/PathName.h"
#include "ui/FileDlg.h"
#include "ui/framework/DlgCtl.h"

#include <algorithm>
#include <filesystem>

namespace vk27 {
namespace {

// Left edges of the captions and of the fields beside them; the rows of "Mark label" start 32
// apart.
constexpr std::int32_t kLabelX = 12;
constexpr std::int32_t kFieldX = 64;
constexpr std::int32_t kRowHeight = 22;

std::string TimeText(double ms)
{
    return FormatReal(ms, 0, 3) + " ms";
}

} // namespace

void TLabelSupDlg::ChooseFile(bool closingAllowed)
{
    TRef<TViewLabelDlg> dialog(New<TViewLabelDlg>(*this, closingAllowed));
    if (!dialog->Create("Label plot", 0, 200, 160, 420, 150, dialog->GetOwner()))
        return;
    const bool ok = dialog->RunModal() == IDOK;
    dialog->Free();
    // CloseChosen is asked after Free, so the object has to outlast its window; the TRef above
    // holds it. The strip's own window goes only after the modal run is over, and Closed is called
    // last so that its handler finds the window gone. The handler may be unset.
    if (ok && dialog->CloseChosen()) {
        DestroyPlatformWindow();
        if (Closed)
            Closed();
    }
}

void TLabelSupDlg::MarkLabel()
{
    // The interval to mark comes from the cursors of a wave, so without one there is nothing to
    // offer.
    if (GetWave() == nullptr)
        return;
    TRef<TMarkLabelDlg> dialog(New<TMarkLabelDlg>(*this));
    if (!dialog->Create("Mark label", 0, 200, 160, 400, 240, dialog->GetOwner()))
        return;
    // The answer is not needed: OkPressed has done its work by then, and the locks write to the
    // store as soon as they are clicked. For the same reason the strip is redrawn below after a
    // cancel too.
    dialog->RunModal();
    dialog->Free();
    InvalidateAll();
}

TMarkLabelDlg::TMarkLabelDlg(TLabelSup& strip) : Strip(&strip) {}

bool TMarkLabelDlg::CreateControls()
{
    TLabelStore& store = Strip->GetStore();
    CreateLabel("File", kLabelX, 17, 50, 18, Handle);
    FileEdit = CreateReadOnlyEdit(kFieldX, 14, 220, kRowHeight, Handle);
    SetText(FileEdit, store.GetFileName());
    CreateLabel("Label", kLabelX, 49, 50, 18, Handle);
    TextEdit = CreateEdit(kFieldX, 46, 220, kRowHeight, Handle, kTextId);
    SetText(TextEdit, store.PendingText);
    CreateLabel("Initl", kLabelX, 81, 50, 18, Handle);
    InitialEdit = CreateReadOnlyEdit(kFieldX, 78, 120, kRowHeight, Handle);
    CreateLabel("Final", kLabelX, 113, 50, 18, Handle);
    FinalEdit = CreateReadOnlyEdit(kFieldX, 110, 120, kRowHeight, Handle);
    CreateLabel("Lock", kLabelX, 145, 50, 18, Handle);
    InitialLock =
        CreateStyledButton("initl", BS_AUTOCHECKBOX, kFieldX, 142, 60, kRowHeight, Handle, kInitialLockId);
    FinalLock = CreateStyledButton("final endpoint", BS_AUTOCHECKBOX, kFieldX + 64, 142, 130, kRowHeight,
                                   Handle, kFinalLockId);
    WriteCheck = CreateStyledButton("write label to file", BS_AUTOCHECKBOX, kLabelX, 176, 200, kRowHeight,
                                    Handle, kWriteId);
    // Shows marks fixed in an earlier run of the dialog. 0 is a valid sample index, hence the test
    // for >= 0.
    SetButtonChecked(InitialLock, store.PendingStart >= 0);
    SetButtonChecked(FinalLock, store.PendingEnd >= 0);
    // Checked even when a mark is fixed: after one end was locked and the cursor moved, the next
    // OK writes the label. WriteClicked is not called here because it would release the marks just
    // shown.
    SetButtonChecked(WriteCheck, true);
    ShowTimes();
    FocusControl(TextEdit);
    SelectAllText(TextEdit);
    return TGenDlg::CreateControls();
}

void TMarkLabelDlg::ShowTimes()
{
    TLabelStore& store = Strip->GetStore();
    IWaveObj* wave = Strip->GetWave();
    // Milliseconds per sample, so a mark at sample 800 with a step of 0.125 shows as 100 ms.
    const double step = wave != nullptr ? wave->GetSamplePeriod() : store.GetTimeStep();
    // A fixed mark goes before the cursor, and the cursor before 0, which stands in when there is
    // no wave. The end follows the same order.
    const std::int32_t start = store.PendingStart >= 0 ? store.PendingStart
                               : wave != nullptr       ? wave->GetCursor1()
                                                       : 0;
    const std::int32_t end = store.PendingEnd >= 0 ? store.PendingEnd
                             : wave != nullptr     ? wave->GetCursor2()
                                                   : 0;
    SetText(InitialEdit, TimeText(start * step));
    SetText(FinalEdit, TimeText(end * step));
}

void TMarkLabelDlg::EnableFileFields(bool enabled)
{
    EnableControl(FileEdit, enabled);
    EnableControl(TextEdit, enabled);
}

void TMarkLabelDlg::LockClicked(bool initial)
{
    TLabelStore& store = Strip->GetStore();
    IWaveObj* wave = Strip->GetWave();
    // A reference into the store, so the assignments below change the strip's pending mark at once
    // and not only on OK.
    std::int32_t& mark = initial ? store.PendingStart : store.PendingEnd;
    if (IsButtonChecked(initial ? InitialLock : FinalLock)) {
        // Held at 0 or above because a negative value means "not fixed".
        mark = wave == nullptr ? -1 : std::max(0, initial ? wave->GetCursor1() : wave->GetCursor2());
        // A fixed mark waits for the other one: OK then only keeps the marks.
        SetButtonChecked(WriteCheck, false);
        EnableFileFields(false);
    } else {
        // Releasing a mark leaves the write box and the file fields as they are.
        mark = -1;
    }
    // The field now shows the fixed time or, after a release, the cursor's again.
    ShowTimes();
    Strip->InvalidateAll();
}

void TMarkLabelDlg::WriteClicked()
{
    const bool write = IsButtonChecked(WriteCheck);
    if (write) {
        TLabelStore& store = Strip->GetStore();
        // Checking the box starts afresh: with both marks released, the times shown follow the two
        // cursors again. The lock boxes are cleared to match the store.
        store.PendingStart = store.PendingEnd = -1;
        SetButtonChecked(InitialLock, false);
        SetButtonChecked(FinalLock, false);
        ShowTimes();
        Strip->InvalidateAll();
    }
    // Clearing the box only disables the fields; the marks stay as they are.
    EnableFileFields(write);
}

void TMarkLabelDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    // Clicks on the three boxes end here; every other command goes on to TGenDlg.
    if (notification == static_cast<std::int32_t>(BN_CLICKED)) {
        switch (id) {
        case kInitialLockId:
            LockClicked(true);
            return;
        case kFinalLockId:
            LockClicked(false);
            return;
        case kWriteId:
            WriteClicked();
            return;
        default:
            break;
        }
    }
    TGenDlg::Command(id, notification, control);
}

bool TMarkLabelDlg::OkPressed()
{
    const std::string text = GetText(TextEdit);
    // The limit counts characters, not bytes. A text that is too long is shortened in the field
    // and the OK refused, so the user sees what is left before it is used.
    if (CountChars(text) > kMaxLabelChars) {
        MessageBox("Label limited to " + FormatInt(kMaxLabelChars) + " characters", "Mark label", MB_OK);
        SetText(TextEdit, std::string(FirstChars(text, kMaxLabelChars)));
        FocusControl(TextEdit);
        return false;
    }
    TLabelStore& store = Strip->GetStore();
    // Stored even when nothing is written, so the next run of the dialog starts with this text. It
    // must come before MarkPending, which takes no arguments and is called only with the write box
    // checked. A failed write gives a warning, but the OK still counts.
    store.PendingText = CleanLabelText(text);
    if (IsButtonChecked(WriteCheck) && !Strip->MarkPending())
        MessageBox("Unable to write " + store.GetFileName(), "Mark label", MB_OK | MB_ICONWARNING);
    Strip->InvalidateAll();
    return true;
}

TViewLabelDlg::TViewLabelDlg(TLabelSup& strip, bool closingAllowed)
    : Strip(&strip), ClosingAllowed(closingAllowed)
{
}

bool TViewLabelDlg::CreateControls()
{
    CreateLabel("Label file", kLabelX, 17, 70, 18, Handle);
    FileEdit = CreateEdit(kLabelX + 72, 14, 230, kRowHeight, Handle, kFileId);
    SetText(FileEdit, Strip->GetStore().GetFileName());
    BrowseButton = CreateButton("Browse", kLabelX + 72, 46, 72, 25, Handle, kBrowseId);
    ViewButton = CreateButton("View", kLabelX + 152, 46, 72, 25, Handle, kViewId);
    CloseCheck = CreateStyledButton("Close label", BS_AUTOCHECKBOX, kLabelX + 72, 82, 150, kRowHeight, Handle,
                                    kCloseId);
    // The box is created in any case and only hidden, so its handle exists for the other methods.
    // OkPressed tests ClosingAllowed again and does not rely on the hiding.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !ClosingAllowed)
        adapter->ShowWindow(CloseCheck, false);
    FocusControl(FileEdit);
    return TGenDlg::CreateControls();
}

void TViewLabelDlg::Browse()
{
    std::string name = GetText(FileEdit);
    // The dialog starts from the name in the field and puts its choice in the same string. Only
    // the field changes here; the strip gets the file on OK.
    if (!OpenFileDialog(name, "Select label file name", "Label files (*.lbl)", DirectoryOf(name), "lbl"))
        return;
    SetText(FileEdit, name);
}

void TViewLabelDlg::View()
{
    const std::string name = GetText(FileEdit);
    TRef<TTextViewSup> viewer(New<TTextViewSup>());
    // A file that cannot be read opens no window. The comparison after it is by the exact text of
    // the name, so viewing some other file does not switch the strip to it.
    if (viewer->Load(name))
        viewer->Open(Handle);
    // The file may have been changed elsewhere: the strip reads it again.
    if (name == Strip->GetStore().GetFileName())
        Strip->SetLabelFile(name);
}

void TViewLabelDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    if (notification == static_cast<std::int32_t>(BN_CLICKED)) {
        switch (id) {
        case kBrowseId:
            Browse();
            return;
        case kViewId:
            View();
            return;
        case kCloseId: {
            // A strip about to be closed needs no file, so the file controls are disabled until
            // the box is cleared again.
            const bool closing = IsButtonChecked(CloseCheck);
            EnableControl(FileEdit, !closing);
            EnableControl(BrowseButton, !closing);
            EnableControl(ViewButton, !closing);
            return;
        }
        default:
            break;
        }
    }
    TGenDlg::Command(id, notification, control);
}

bool TViewLabelDlg::OkPressed()
{
    // Comes before the checks of the name, so a wrong path cannot keep the strip from being
    // closed. ChooseFile reads CloseStrip through CloseChosen.
    if (ClosingAllowed && IsButtonChecked(CloseCheck)) {
        CloseStrip = true;
        return true;
    }
    const std::string name = GetText(FileEdit);
    // An empty field leaves the strip with the file it has.
    if (name.empty())
        return true;
    const std::string folder = DirectoryOf(name);
    std::error_code error;
    // Only the folder must exist, not the file. With the error code, is_directory answers false
    // where it would otherwise throw, so a folder that cannot be queried is reported like a
    // missing one.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        MessageBox("Path " + folder + " does not exist", "Label file selection", MB_OK);
        return false;
    }
    Strip->SetLabelFile(name);
    return true;
}

bool TTextViewSup::Load(const std::string& fileName)
{
    // The old content is dropped before the file is opened, so a failed load does not leave the
    // lines of an earlier file.
    FileName = fileName;
    Lines.clear();
    TopLine = 0;
    TLineFile file;
    const TLineFile::TOpened opened = file.Open(fileName);
    if (opened == TLineFile::TOpened::Failed || opened == TLineFile::TOpened::Missing)
        return false;
    std::string line;
    while (file.ReadLine(line))
        Lines.push_back(line);
    // After an error in the middle the answer is false, but the lines read up to there stay in
    // Lines.
    return !file.Failed();
}

bool TTextViewSup::Open(TWndHandle owner)
{
    // The caption comes from the name kept by Load, so Load has to be called first.
    return CreateSupportWindow(FileNameOf(FileName), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 240, 180, 560, 400,
                               owner, {});
}

std::int32_t TTextViewSup::LinesShown()
{
    const TRect client = GetClientRect();
    // Whole lines only: a client height of 400 with lines of 16 gives (400 - 8) / 16 = 24. The 8
    // is twice the margin of 4 that Paint leaves at the top. At least 1, so that a click in a very
    // low window still pages.
    return std::max(1, (client.Bottom - client.Top - 8) / std::max(1, LineHeight));
}

void TTextViewSup::Paint(TWndDraw& draw, const TRect& rect)
{
    draw.FillRect(rect, TBrush{RGB(255, 255, 255)});
    draw.UseStandardFont();
    draw.SetTextColour(RGB(0, 0, 0));
    draw.SetBkTransparent(true);
    // Measured at each painting and kept for LinesShown, which MouseButton uses as well; until the
    // first painting the initial value of 16 holds.
    LineHeight = std::max(1, draw.TextHeight("Xg"));
    const std::int32_t shown = LinesShown();
    for (std::int32_t i = 0; i < shown && TopLine + i < static_cast<std::int32_t>(Lines.size()); ++i) {
        std::string line = Lines[static_cast<std::size_t>(TopLine + i)];
        // Changes the copy for drawing only; Lines keeps its tabs.
        std::replace(line.begin(), line.end(), '\t', ' ');
        draw.TextOut(line, 6, 4 + i * LineHeight);
    }
}

void TTextViewSup::MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    if (kind != 1) {
        TGenSup::MouseButton(x, y, kind);
        return;
    }
    const TRect client = GetClientRect();
    const std::int32_t page = LinesShown();
    // The highest top line that still fills the page: 100 lines with 24 shown give 76, so paging
    // on from 60 stops at 76 and not at 84. A text shorter than the page gives 0 and does not
    // move.
    const std::int32_t last = std::max(0, static_cast<std::int32_t>(Lines.size()) - page);
    TopLine = std::clamp(TopLine + (y < (client.Top + client.Bottom) / 2 ? -page : page), 0, last);
    InvalidateAll();
}

} // namespace vk27
