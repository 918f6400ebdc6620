// The Add index dialog on the real adapter offscreen: the name field from the recent names,
// Browse, View as one editor argument, OK that writes the line or refuses a missing folder.
#include "ui/WaveFileDlg.h"

#include "tests/ui/UiFixture.h"
#include "tests/wavefile/FakeSet.h"
#include "ui/framework/DlgCtl.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// Stands in for the wave reader without touching the disk: opening reports 1 for whatever name it
// gets, adding reports -1, and the header and save calls report false. The wave path used below
// therefore needs no real file.
class TAnyReader : public IWaveFileReader {
public:
    std::int32_t OpenWaveByName(IMultiWaveObj*, const char*) override { return 1; }
    std::int32_t AddWaveByName(IMultiWaveObj*, const char*) override { return -1; }
    bool OpenHeader(const char*) override { return false; }
    bool SaveWave(IMultiCh*, const char*, std::int32_t) override { return false; }
    bool ExportHeader(IMultiCh*, const char*) override { return false; }
};

// Member order matters here: List takes Reader.Get() in its initializer, so Reader has to be
// declared above it. Dir is filled in the constructor body.
class WaveFileDlgTest : public UiTest {
protected:
    WaveFileDlgTest()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and Dir
        // may copy the pattern only after the call.
        std::string pattern = (fs::temp_directory_path() / "vk27-dlg-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        Set->BeginNew();
        List->SetCurrent("/w/a.wav");
    }
    ~WaveFileDlgTest() override
    {
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::error_code error;
        fs::remove_all(Dir, error);
    }

    TFreeOnExit<TWaveFileDlg> MakeDialog()
    {
        // Each call builds a new dialog over the same List, so a test can change the recent names
        // and see how the next dialog starts.
        TFreeOnExit<TWaveFileDlg> dialog(New<TWaveFileDlg>(Set.Get(), List.Get()));
        EXPECT_TRUE(dialog->Create(TWaveFileDlg::kCaption, 0, 50, 50, 500, 170, {}));
        return dialog;
    }
    static std::string ReadAll(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string Dir;
    TRef<test::TFakeSet> Set{New<test::TFakeSet>()};
    TRef<TAnyReader> Reader{New<TAnyReader>()};
    TRef<TWaveFileList> List{New<TWaveFileList>(Reader.Get())};
};

TEST_F(WaveFileDlgTest, FieldStartsWithTheMostRecentName)
{
    {
        auto dialog = MakeDialog();
        EXPECT_FALSE(dialog->IsDropDown()) << "one remembered name: a plain field";
        EXPECT_EQ(dialog->GetFieldName(), "/w/VK27.lst");
    }
    // With a second name the field becomes a drop-down, and the name added last is the one shown.
    List->AddRecent(Dir + "/second.lst");
    auto dialog = MakeDialog();
    EXPECT_TRUE(dialog->IsDropDown());
    EXPECT_EQ(dialog->GetFieldName(), Dir + "/second.lst");
}

TEST_F(WaveFileDlgTest, OkWritesTheLineAndRemembersTheList)
{
    auto dialog = MakeDialog();
    const std::string listFile = Dir + "/index.lst";
    dialog->SetFieldName(listFile);
    EXPECT_TRUE(dialog->OkPressed());
    // The file gets a heading line, then two numbers padded to ten columns, each followed by a
    // tab, then the wave name. Lines end in CR LF, so ReadAll opens the file in binary mode.
    EXPECT_EQ(ReadAll(listFile), "VK27WaveList\r\n     0.000\t     0.000\t/w/a.wav\r\n");
    EXPECT_EQ(List->GetRecent(1), listFile);

    // The folder is missing: OK returns false, the message names the path up to its last slash,
    // and the recent list still begins with the earlier file.
    dialog->SetFieldName(Dir + "/none/x.lst");
    EXPECT_FALSE(dialog->OkPressed());
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Path " + Dir + "/none/ does not exist");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Wave list file selection");
    EXPECT_EQ(List->GetRecent(1), listFile);
}

TEST_F(WaveFileDlgTest, BrowseReplacesTheFieldAndViewPassesOneArgument)
{
    auto dialog = MakeDialog();
    Prompter.FileAnswers = {Dir + "/chosen"};
    dialog->Browse();
    // The answer had no extension, so Browse has added .lst.
    EXPECT_EQ(dialog->GetFieldName(), Dir + "/chosen.lst");
    ASSERT_EQ(Prompter.FileChoices.size(), 1u);
    EXPECT_EQ(Prompter.FileChoices[0].Title, "Select wave list");
    EXPECT_EQ(Prompter.FileChoices[0].Filter, "Wave list (*.lst)");
    Prompter.FileAnswers = {};
    dialog->Browse();
    EXPECT_EQ(dialog->GetFieldName(), Dir + "/chosen.lst") << "a cancelled dialog keeps the field";

    // A name a shell would split or expand reaches the editor untouched.
    const std::string odd = Dir + "/my list; $(rm x) 'q'.lst";
    dialog->SetFieldName(odd);
    dialog->View();
    ASSERT_EQ(Launcher.Started.size(), 1u);
    // back() on an empty vector is undefined, hence the ASSERT before it.
    ASSERT_FALSE(Launcher.Started[0].Arguments.empty());
    EXPECT_EQ(Launcher.Started[0].Arguments.back(), odd);
}

} // namespace
} // namespace vk27
