/*
 * Shows the toolkit's message boxes, popup menus and file dialogs, taking Win32 flags and giving
 * back Win32 answers, item ids or paths. Each call blocks in a loop of the toolkit, with a
 * TForeignModal held meanwhile so that keys go to the box and not to the key hook. File names pass
 * through QFile's encoding on the way in and out. A cancelled file dialog returns false and leaves
 * the caller's values as they were.
 */
#include "platform/qt/QtPrompter.h"

#include "platform/qt/QtAdapter.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

namespace vk27 {

namespace {

// The key route stays off while a box of the toolkit runs.
class TForeignModal {
public:
    // Tied to scope, so each way out of a prompt, an exception included, ends what was begun. A
    // copy would end it twice, hence the deleted copies.
    explicit TForeignModal(TQtWindowAdapter& adapter) : Adapter(adapter) { Adapter.BeginForeignModal(); }
    ~TForeignModal() { Adapter.EndForeignModal(); }
    TForeignModal(const TForeignModal&) = delete;
    TForeignModal& operator=(const TForeignModal&) = delete;

private:
    TQtWindowAdapter& Adapter;
};

// Pairs a toolkit button with the answer it stands for. The order in the lists of ButtonsOf
// matters: the default button is chosen by position.
struct TButton {
    QMessageBox::StandardButton Qt;
    std::int32_t Answer;
};

std::vector<TButton> ButtonsOf(std::uint32_t flags)
{
    // The mask drops the icon and default-button bits: MB_YESNO with MB_ICONQUESTION is 0x24, and
    // 0x4 remains.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(std::uint32_t flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

void ShowOver(QWidget& box, QWidget* owner)
{
    if (owner == nullptr)
        return;
    // A widget has no windowHandle until its native window exists, and winId creates it. Without
    // these calls a box not yet shown could not be tied to its owner.
    box.winId();
    owner->winId();
    if (box.windowHandle() != nullptr && owner->windowHandle() != nullptr)
        box.windowHandle()->setTransientParent(owner->windowHandle());
}

/// A chosen file's name as the system's bytes.
std::string ToSystemPath(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

using TFileDialogCall = QString (*)(QWidget*, const QString&, const QString&, const QString&, QString*,
                                    QFileDialog::Options);

/// Whether to replace a file that exists is asked by the command that writes it, in its own
/// words: the toolkit's dialog must not ask first.
constexpr QFileDialog::Options kDialogOptions = QFileDialog::DontConfirmOverwrite;

/// Runs the toolkit's open or save dialog from path; path takes the choice. False when cancelled.
bool AskFileName(TFileDialogCall ask, QWidget* owner, const std::string& title, const std::string& filter,
                 std::string& path)
{
    const QString chosen = ask(owner, FromSystemText(title), QFile::decodeName(path.c_str()),
                               FromSystemText(filter), nullptr, kDialogOptions);
    // The toolkit returns an empty name on cancel; path is written only after this test.
    if (chosen.isEmpty())
        return false;
    path = ToSystemPath(chosen);
    return true;
}

} // namespace

std::int32_t TQtPrompter::MessageBox(TWndHandle owner, const std::string& text, const std::string& caption,
                                     std::uint32_t flags)
{
    const std::vector<TButton> buttons = ButtonsOf(flags);
    QMessageBox box(IconOf(flags), FromSystemText(caption), FromSystemText(text));
    QMessageBox::StandardButtons all;
    for (const TButton& button : buttons)
        all |= button.Qt;
    box.setStandardButtons(all);
    std::size_t defaultIndex = 0;
    // MB_YESNO with MB_DEFBUTTON2 gives index 1, which is No.
    if ((flags & MB_DEFBUTTON2) != 0)
        defaultIndex = 1;
    else if ((flags & MB_DEFBUTTON3) != 0)
        defaultIndex = 2;
    // An index past the list, such as MB_DEFBUTTON2 on a box with only OK, leaves the default to
    // the toolkit.
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].Qt);
    // Closing answers Cancel where there is one, OK for a box with only OK; others cannot close.
    for (const TButton& button : buttons) {
        if (button.Answer == IDCANCEL || (buttons.size() == 1 && button.Answer == IDOK))
            box.setEscapeButton(button.Qt);
    }
    ShowOver(box, Adapter.TopLevelWidget(owner));
    // exec runs a loop of its own, and the application's filter still sees the keys pressed in it.
    TForeignModal modal(Adapter);
    const int pressed = box.exec();
    for (const TButton& button : buttons) {
        // exec returns the value of the standard button pressed, so it compares directly with the
        // list.
        if (pressed == button.Qt)
            return button.Answer;
    }
    return buttons.size() == 1 ? IDOK : IDCANCEL;
}

std::int32_t TQtPrompter::TrackPopup(TWndHandle owner, const std::vector<TPopupItem>& items, std::int32_t x,
                                     std::int32_t y)
{
    QMenu menu;
    for (const TPopupItem& item : items) {
        // Id 0 marks a separator, which leaves 0 free as the result for a menu closed without a
        // choice.
        if (item.Id == 0) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(FromSystemText(item.Text))->setData(item.Id);
    }
    QWidget* widget = Adapter.Widget(owner);
    // x and y count from the owner widget's corner: with the corner at (100, 200) on the screen,
    // (10, 20) opens the menu at (110, 220). Without a widget they are ignored and the menu opens
    // at the cursor.
    const QPoint at = widget != nullptr ? widget->mapToGlobal(QPoint(x, y)) : QCursor::pos();
    TForeignModal modal(Adapter);
    QAction* chosen = menu.exec(at);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

bool TQtPrompter::OpenFileName(TWndHandle owner, const std::string& title, const std::string& filter,
                               std::string& path)
{
    // Begun before the call, since the toolkit's static function builds, runs and closes the
    // dialog in one go.
    TForeignModal modal(Adapter);
    return AskFileName(&QFileDialog::getOpenFileName, Adapter.TopLevelWidget(owner), title, filter, path);
}

bool TQtPrompter::SaveFileName(TWndHandle owner, const std::string& title, const std::string& filter,
                               std::string& path)
{
    TForeignModal modal(Adapter);
    return AskFileName(&QFileDialog::getSaveFileName, Adapter.TopLevelWidget(owner), title, filter, path);
}

bool TQtPrompter::ChooseFile(TWndHandle owner, bool save, TFileChoice& choice)
{
    TForeignModal modal(Adapter);
    // Built as an object because the static calls used by OpenFileName and SaveFileName take no
    // filter index or default suffix.
    QFileDialog dialog(Adapter.TopLevelWidget(owner), FromSystemText(choice.Title));
    dialog.setOptions(kDialogOptions);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile accepts a name that does not exist yet, as saving needs; opening insists on an
    // existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // "Text (*.txt);;All (*)" gives two filters, and FilterIndex 1 selects the second. Empty parts
    // are dropped and not counted; an empty text gives no filters and the dialog keeps its own.
    const QStringList filters = FromSystemText(choice.Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (choice.FilterIndex >= 0 && choice.FilterIndex < filters.size())
            dialog.selectNameFilter(filters[choice.FilterIndex]);
    }
    if (!choice.DefaultExtension.empty())
        dialog.setDefaultSuffix(FromSystemText(choice.DefaultExtension));
    // The initial directory counts only when Path is a bare name or empty; a path with a '/'
    // brings its own directory.
    if (!choice.InitialDirectory.empty() && choice.Path.find('/') == std::string::npos)
        dialog.setDirectory(QFile::decodeName(choice.InitialDirectory.c_str()));
    // Comes after setDirectory, so a bare name is looked up in the directory just set.
    if (!choice.Path.empty())
        dialog.selectFile(QFile::decodeName(choice.Path.c_str()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return false;
    choice.Path = ToSystemPath(files.front());
    // Searched in the same list that FilterIndex selects from, so the result can be passed in
    // again next time. If the filter is not in the list, the old index stays.
    const qsizetype chosenFilter = filters.indexOf(dialog.selectedNameFilter());
    if (chosenFilter >= 0)
        choice.FilterIndex = static_cast<std::int32_t>(chosenFilter);
    return true;
}

} // namespace vk27
