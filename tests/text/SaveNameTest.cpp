// Analysis names that follow their wave, and the shared path helpers they stand on.
#include "text/SaveName.h"

#include "text/PathName.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// A fresh temporary directory, removed again; the current directory is put back.
class TTempDir {
public:
    // mkdtemp replaces the six X characters inside the string, so the pattern must be a writable
    // copy. On failure Path stays empty, which the tests assert against before they build names
    // from it. The current directory is noted here because some tests change it later.
    TTempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vk27-names-XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
        Saved = CurrentDirectory();
    }
    // Steps out of the folder before deleting it, as a test may have made it the current
    // directory. The error_code form reports a failed removal without throwing, which a destructor
    // must not do.
    ~TTempDir()
    {
        static_cast<void>(::chdir(Saved.c_str()));
        std::error_code error;
        fs::remove_all(Path, error);
    }
    // Creates missing parents as well. The result has no trailing slash, so callers add "/"
    // themselves.
    std::string MakeDir(const std::string& relative) const
    {
        fs::create_directories(Path + "/" + relative);
        return Path + "/" + relative;
    }
    std::string Touch(const std::string& relative) const
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its name is returned.
        std::ofstream(Path + "/" + relative) << "x";
        return Path + "/" + relative;
    }

    std::string Path;
    std::string Saved;
};

TEST(PathNameTest, SplitsWithEitherSeparator)
{
    struct TCase {
        const char* Name;
        const char* Dir;
        const char* File;
        const char* Base;
        const char* Ext;
    };
    // The last separator of either kind ends the directory, which keeps it. The extension starts
    // at the last dot of the file name, so c.tar.gz splits into c.tar and .gz. A dot in a folder
    // name, as in /x.d/noext, or at the start of the file name, as in .profile, begins no
    // extension. Dir, Base and Ext joined give Name back.
    const TCase cases[] = {
        {"/data/a.wav", "/data/", "a.wav", "a", ".wav"},
        {"C:\\data\\b.WAV", "C:\\data\\", "b.WAV", "b", ".WAV"},
        {"mixed\\dir/c.tar.gz", "mixed\\dir/", "c.tar.gz", "c.tar", ".gz"},
        {"plain", "", "plain", "plain", ""},
        {"/x.d/noext", "/x.d/", "noext", "noext", ""},
        {"/home/.profile", "/home/", ".profile", ".profile", ""},
        {"", "", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DirectoryOf(c.Name), c.Dir);
        EXPECT_EQ(FileNameOf(c.Name), c.File);
        EXPECT_EQ(StemOf(c.Name), c.Base);
        EXPECT_EQ(ExtensionOf(c.Name), c.Ext);
    }
    // With no extension to replace, the new one is appended; the dot in x.d is left alone.
    EXPECT_EQ(WithExtension("/x.d/noext", ".F0"), "/x.d/noext.F0");
    EXPECT_EQ(WithExtension("/d/a.wav", ".f0"), "/d/a.f0");
    EXPECT_EQ(LastComponentOf("/res/data/"), "data");
    EXPECT_EQ(LastComponentOf("/"), "");
    EXPECT_EQ(ToPlatformSeparators("C:\\a\\b.wav"), "C:/a/b.wav");
}

TEST(PathNameTest, FindsANameThatDiffersOnlyInCase)
{
    TTempDir temp;
    ASSERT_FALSE(temp.Path.empty());
    const std::string upper = temp.Touch("TAKE1.F0");
    const std::string exact = temp.Touch("take2.f0");
    // An exact match is answered as asked. Otherwise the name as spelled on disk comes back, so
    // take1.f0 finds TAKE1.F0, and an empty string means that neither exists.
    EXPECT_EQ(FindExistingName(exact), exact);
    EXPECT_EQ(FindExistingName(temp.Path + "/take1.f0"), upper);
    EXPECT_EQ(FindExistingName(temp.Path + "/take3.f0"), "");
}

TEST(AnalysisNameTest, FirstDerivationPutsTheExtensionBesideTheWave)
{
    TAnalysisName name(".F0");
    EXPECT_TRUE(name.IsDefault());
    // Case is kept: the wave is opened as named, and so must be its analysis file.
    EXPECT_EQ(name.Derive("/data/a.wav"), "/data/a.F0");
    // Derive just computes a name. Nothing is stored until Follow, which is why the name is still
    // empty and Differs still true.
    EXPECT_EQ(name.GetName(), "");
    EXPECT_TRUE(name.Differs("/data/a.wav"));
    name.Follow("/data/a.wav");
    EXPECT_FALSE(name.IsDefault());
    EXPECT_EQ(name.GetName(), "/data/a.F0");
    EXPECT_FALSE(name.Differs("/data/a.wav"));
}

TEST(AnalysisNameTest, UserFolderAndExtensionFollowTheWave)
{
    TAnalysisName name(".F0");
    name.Follow("/data/a.wav");
    // The user's name changes both folder and extension. Follow keeps both for b.wav, which lies
    // in the same folder as a.wav, and replaces just the stem.
    name.SetName("/pitch/a.f0");
    name.Follow("/data/b.wav");
    EXPECT_EQ(name.GetName(), "/pitch/b.f0");
    // Directories compare exactly: another case is another folder on Linux.
    EXPECT_EQ(name.Derive("/Data/c.wav"), "/Data/c.f0");
}

// The wave folder waves/data and the analysis folder res/data end in the same name. A wave in
// waves/set2 therefore leads to res/set2, but only if that folder exists; otherwise the analysis
// goes beside the wave.
TEST(AnalysisNameTest, ParallelTreeMovesToTheSiblingFolderWhenItExists)
{
    TTempDir temp;
    ASSERT_FALSE(temp.Path.empty());
    const std::string data = temp.MakeDir("waves/data");
    const std::string set2 = temp.MakeDir("waves/set2");
    const std::string resData = temp.MakeDir("res/data");

    TAnalysisName name(".F0");
    name.Follow(data + "/a.wav");
    name.SetName(resData + "/a.F0");
    EXPECT_EQ(name.Derive(set2 + "/b.wav"), set2 + "/b.F0") << "no sibling yet: beside the wave";
    temp.MakeDir("res/set2");
    EXPECT_EQ(name.Derive(set2 + "/b.wav"), temp.Path + "/res/set2/b.F0");
    // The sibling is named exactly like the wave's folder; SET2 is not set2 here.
    fs::remove(temp.Path + "/res/set2");
    temp.MakeDir("res/SET2");
    EXPECT_EQ(name.Derive(set2 + "/b.wav"), set2 + "/b.F0");
}

TEST(AnalysisNameTest, BareWaveNameIsTakenInTheCurrentDirectory)
{
    TTempDir temp;
    ASSERT_FALSE(temp.Path.empty());
    const std::string work = temp.MakeDir("Work");
    ASSERT_EQ(::chdir(work.c_str()), 0);
    TAnalysisName name(".F0");
    // The bare name is completed with the current directory, so the derived name is a full path.
    EXPECT_EQ(name.Derive("b.wav"), work + "/b.F0");
    // The folder-follow rule applies as for any full name.
    name.Follow(work + "/a.wav");
    name.SetName(temp.Path + "/a.f0");
    EXPECT_EQ(name.Derive("b.wav"), temp.Path + "/b.f0");
    // Following a bare name must record its folder too, or the next bare name, c.wav, would look
    // like a change of folder and lose the user's choice.
    name.Follow("b.wav");
    EXPECT_EQ(name.GetName(), temp.Path + "/b.f0");
    EXPECT_EQ(name.Derive("c.wav"), temp.Path + "/c.f0")
        << "a bare name followed before is in the same folder";

    // A current directory named Desktop is treated differently: the bare wave gives the bare b.F0,
    // where Work gave a full path.
    const std::string desktop = temp.MakeDir("Desktop");
    ASSERT_EQ(::chdir(desktop.c_str()), 0);
    TAnalysisName fresh(".F0");
    EXPECT_EQ(fresh.Derive("b.wav"), "b.F0");
}

TEST(AnalysisNameTest, EmptyWaveCountsAsVK27)
{
    TAnalysisName name(".F0");
    // MapName answers with the bare name here, while Derive below gives a full path.
    EXPECT_EQ(MapName("", "/d/a.wav", "/d/a.f0", ".F0"), "VK27.F0");
    name.Follow("/d/a.wav");
    name.SetName("/r/a.f0");
    // "VK27" has no directory: it is taken in the current directory.
    EXPECT_EQ(name.Derive(""), FullPathOf("VK27.f0"));
}

} // namespace
} // namespace vk27
