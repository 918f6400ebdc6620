// The platform's own prompter: buttons and answers of its boxes, its popup menu, and the key route
// staying off while they run.
#include "UiFixture.h"
#include "ui/framework/MsgLoop.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

namespace vk27 {
namespace {

// Runs the platform's own message boxes, popup menu and file dialogs, and answers them as a user
// would. Each call blocks in a loop of its own, so the answer is queued with Later first, finds
// the active modal or popup widget and clicks or types into it. The calls go through
// Platform.Prompter(), as the fixture's scripted Prompter would open nothing. An F5 route to Main
// is installed throughout, and a command logged at Main would show that the route stayed on during
// a box or menu.
class PrompterTest : public UiTest {
protected:
    PrompterTest()
    {
        Main = New<TLogWnd>(Log);
        Main->AddRef();
        Main->Create("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, {});
        Table = {{VK_F1 + 4, 0, 102}};
        InstallAccelerators(Main->GetHandle(), &Table);
    }
    ~PrompterTest() override
    {
        // The route was given the address of Table, a member that is destroyed after this body, so
        // the route has to go first.
        InstallAccelerators({}, nullptr);
        Main->DestroyPlatformWindow();
        Main->Release();
    }

    TLog Log;
    TLogWnd* Main = nullptr;
    TAccelTable Table;
};

TEST_F(PrompterTest, BoxButtonsGiveTheirAnswers)
{
    struct TCase {
        const char* Name;
        std::uint32_t Flags;
        QMessageBox::StandardButton Press; // NoButton: close the box
        std::int32_t Expected;
    };
    // Closing a box counts as an answer too: a box with only OK gives IDOK, and one that has a
    // Cancel button gives IDCANCEL.
    const TCase cases[] = {
        {"ok", MB_OK, QMessageBox::Ok, IDOK},
        {"ok_closed", MB_OK, QMessageBox::NoButton, IDOK},
        {"no", MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO},
        {"cancel_closed", MB_YESNOCANCEL, QMessageBox::NoButton, IDCANCEL},
        {"retry", MB_RETRYCANCEL | MB_ICONWARNING, QMessageBox::Retry, IDRETRY},
        {"ignore", MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        // Capturing the row by reference works because MessageBox returns only after this callback
        // has closed the box, within the same turn of the loop.
        Later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                ADD_FAILURE() << "no box";
                return;
            }
            // The key route is off while the box runs.
            QTest::keyClick(box, Qt::Key_F5);
            if (row.Press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(row.Press)->click();
        });
        EXPECT_EQ(Platform.Prompter().MessageBox(Main->GetHandle(), "Text", "Caption", row.Flags),
                  row.Expected);
    }
    // F5 was pressed once per row, six times in all, and none of the presses became command 102.
    EXPECT_TRUE(Main->Commands.empty());
}

TEST_F(PrompterTest, PopupMenuAnswersTheChosenId)
{
    // The entry with id 0 and no text is a separator. It still takes a place among the menu's
    // actions, so Paste is at index 2.
    const std::vector<TPopupItem> items = {{31, "&Copy"}, {0, ""}, {32, "Paste"}};
    Later([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            ADD_FAILURE() << "no menu";
            return;
        }
        QTest::keyClick(menu, Qt::Key_F5);
        menu->setActiveAction(menu->actions().at(2));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    EXPECT_EQ(Platform.Prompter().TrackPopup(Main->GetHandle(), items, 10, 10), 32);
    Later([&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    // A menu closed without a choice answers 0, so no real item can use that id.
    EXPECT_EQ(Platform.Prompter().TrackPopup(Main->GetHandle(), items, 10, 10), 0);
    EXPECT_TRUE(Main->Commands.empty());
}

TEST_F(PrompterTest, SaveDialogsLeaveTheOverwriteQuestionToTheCommand)
{
    // The commands ask "Overwrite ...?" themselves: choosing an existing file asks nothing more.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string existing = folder.filePath(QStringLiteral("take.wav")).toStdString();
    {
        // The inner block closes the file before a dialog opens. The file must exist, or there
        // would be no overwrite question to suppress.
        QFile file(QString::fromStdString(existing));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    // Both ways to ask for a save path, brought to one signature. The second carries the path into
    // a TFileChoice and back out.
    const std::function<bool(std::string&)> asks[] = {
        [&](std::string& path) {
            return Platform.Prompter().SaveFileName(Main->GetHandle(), "Save", "Waves (*.wav)", path);
        },
        [&](std::string& path) {
            TFileChoice choice;
            choice.Title = "Save";
            choice.Filter = "Waves (*.wav)";
            choice.Path = path;
            const bool chosen = Platform.Prompter().ChooseFile(Main->GetHandle(), true, choice);
            path = choice.Path;
            return chosen;
        },
    };
    for (std::size_t i = 0; i < std::size(asks); ++i) {
        SCOPED_TRACE(i);
        bool asked = false;
        Later([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            // A question of the toolkit's would run inside accept: answer it, and note it.
            Later([&] {
                // Queued before accept. A question would open its own loop inside accept and be
                // answered there; without one, this runs later and finds no message box.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->button(QMessageBox::Yes)->click();
                }
            });
            dialog->selectFile(QString::fromStdString(existing));
            // QFileDialog declares accept as protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        std::string path = existing;
        EXPECT_TRUE(asks[i](path));
        // Gives the inner callback time to run if it is still queued, while the asked flag it
        // refers to is alive.
        QTest::qWait(20);
        EXPECT_EQ(path, existing);
        EXPECT_FALSE(asked);
    }
}

} // namespace
} // namespace vk27
