// The external epoch finder: found by its class identifier in the plug-in folders only, loaded
// from a real module built beside the tests, and replaced by the built-in finder whenever it is
// absent, unsafe to load or broken.
#include "platform/module/ModuleLoader.h"

#include "tests/timedomain/EpochTestSource.h"
#include "timedomain/EpchFind.h"
#include "timedomain/F0Pipes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// Built by the same function the tests check, and used both to pick the built module from its
// directory and to name its copy.
const std::string kModuleName = ModuleFileName(kClsidEpochFinder);

// The members are public because the step table's lambdas reach them through a ModuleLoaderTest
// reference, which protected access would refuse.
class ModuleLoaderTest : public testing::Test {
public:
    void SetUp() override
    {
        // The running test's name is part of the path, so tests running side by side do not remove
        // each other's files.
        Folder =
            fs::path(testing::TempDir()) /
            ("vk27_modules_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short never reached TearDown, so its leftovers go first.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    /// The copy of the test module in Folder, with the given permissions.
    void CopyModule(fs::perms perms)
    {
        const fs::path target = Folder / kModuleName;
        fs::copy_file(fs::path(VK27_TEST_MODULE_DIR) / kModuleName, target,
                      fs::copy_options::overwrite_existing);
        // Set after the copy, since copy_file carries over the source's permissions; setting them
        // this way is not narrowed by the umask either, so 0666 really is writable by all.
        fs::permissions(target, perms);
    }

    /// Whether the finder loader gives is the test module's: 123 Hz epochs of 100 samples.
    static bool IsModuleFinder(IEpochFinderLoader& loader)
    {
        // CreateEpochFinder gives a finder even when the loader has none, so a null check would
        // tell nothing; the type and the values found do.
        TRef<IEpochFinder> finder = CreateEpochFinder(500.0, &loader);
        TRef<TMemorySource> source = New<TMemorySource>(std::vector<float>(1000), 0.1);
        finder->Connect(source.Get());
        std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
        double f0 = 0.0;
        // The cast rules out the built-in finder first; only then is one epoch asked for and
        // compared with the module's fixed answer.
        return dynamic_cast<TEpochACF*>(finder.Get()) == nullptr &&
               finder->FindNext(&start, &length, &f0, &segStart, &segLength) && f0 == 123.0 && length == 100;
    }

    fs::path Folder;
};

TEST_F(ModuleLoaderTest, NameIsTheClassIdentifier)
{
    // Written out in full, because the other tests take the name from ModuleFileName on both sides
    // and would not notice a change in its format.
    EXPECT_EQ(kModuleName, "2ebf08c3-994e-11d8-a916-444553540000.so");
}

TEST(EpochFinderModuleFile, PlainNamesOnly)
{
    // Lower-case letters, digits and hyphens pass; an empty name, a path separator, a capital or a
    // dot gives an empty file name.
    const std::pair<const char*, const char*> cases[] = {
        {"strict", "vk27-finder-strict.so"},
        {"my-finder2", "vk27-finder-my-finder2.so"},
        {"", ""},
        {"../strict", ""},
        {"a/b", ""},
        {"Strict", ""},
        {"strict.so", ""},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(EpochFinderModuleFile(name), file) << name;
}

TEST_F(ModuleLoaderTest, FindsTheModuleInAPluginFolder)
{
    TModuleEpochLoader loader({VK27_TEST_MODULE_DIR});
    EXPECT_TRUE(IsModuleFinder(loader));

    // Through the F0 pipe, behind the guard: 123 Hz over the ten whole epochs.
    TRef<TEpochF0> pipe = New<TEpochF0>(CreateEpochFinder(500.0, &loader).Get());
    // With 1050 samples the tenth epoch ends at 1000 and the 50 left are too few for another, so
    // 1000 values arrive although 2000 are asked for below.
    TRef<TMemorySource> source = New<TMemorySource>(std::vector<float>(1050), 0.1);
    pipe->Connect(source.Get(), 0);
    std::vector<float> values;
    class TCollect : public IWaveReceiver {
    public:
        // Only counts: the receiver lives on the stack and must not delete itself.
        std::int32_t Release() override { return --RefCount; }
        void Receive(const void* data, std::int32_t, std::int32_t stride, std::int32_t count) override
        {
            // The stride counts floats, not bytes, as the cast comes before the indexing.
            for (std::int32_t i = 0; i < count; ++i)
                Values->push_back(static_cast<const float*>(data)[i * stride]);
        }
        std::int32_t GetFilled() override { return static_cast<std::int32_t>(Values->size()); }
        std::vector<float>* Values = nullptr;
    } receiver;
    // The test's own reference, taken before the pipe sees the receiver.
    receiver.AddRef();
    receiver.Values = &values;
    EXPECT_FALSE(pipe->Deliver(&receiver, 0, 2000));
    ASSERT_EQ(values.size(), 1000u);
    for (float v : values)
        EXPECT_EQ(v, 123.0f);
}

TEST_F(ModuleLoaderTest, AbsentUnsafeOrBrokenModulesGiveTheBuiltInFinder)
{
    struct TStep {
        const char* Name;
        // A plain function pointer, so the lambdas capture nothing and are handed the fixture
        // instead.
        void (*Prepare)(ModuleLoaderTest&);
        bool Loads;
    };
    const TStep steps[] = {
        {"empty_folder", [](ModuleLoaderTest&) {}, false},
        {"not_a_library",
         [](ModuleLoaderTest& t) { std::ofstream(t.Folder / kModuleName) << "not a shared library\n"; },
         false},
        {"writable_by_others", [](ModuleLoaderTest& t) { t.CopyModule(fs::perms(0666)); }, false},
        {"owner_only", [](ModuleLoaderTest& t) { t.CopyModule(fs::perms(0755)); }, true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        // Clears the previous step's file; on the first step there is none, which remove accepts.
        fs::remove(Folder / kModuleName);
        step.Prepare(*this);
        // A new loader for each step, made once the folder is ready, so no step can see what an
        // earlier one loaded.
        TModuleEpochLoader loader({Folder.string()});
        EXPECT_EQ(IsModuleFinder(loader), step.Loads);
    }
}

TEST_F(ModuleLoaderTest, RelativeFoldersAreNeverSearched)
{
    // A relative folder would be the current one (or a wave's): never a place to run code from.
    const fs::path before = fs::current_path();
    fs::current_path(VK27_TEST_MODULE_DIR);
    // The module does lie in the current folder here, so "." or an empty name would find it if
    // either were searched.
    TModuleEpochLoader loader({".", "", "modules"});
    EXPECT_FALSE(IsModuleFinder(loader));
    setenv(kModuleDirVariable, ".", 1);
    const std::vector<std::string> folders = DefaultModuleFolders();
    // Restored before the checks, so the later tests start from the usual folder whatever the
    // outcome.
    fs::current_path(before);
    for (const std::string& f : folders)
        EXPECT_EQ(f.front(), '/');
    setenv(kModuleDirVariable, VK27_TEST_MODULE_DIR, 1);
    const std::vector<std::string> withDir = DefaultModuleFolders();
    // Unset before the ASSERT, which leaves the test on failure and would otherwise let the
    // variable reach later tests.
    unsetenv(kModuleDirVariable);
    ASSERT_FALSE(withDir.empty());
    // The folder from the variable comes last in the list.
    EXPECT_EQ(withDir.back(), VK27_TEST_MODULE_DIR);
}

} // namespace
} // namespace vk27
