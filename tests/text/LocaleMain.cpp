// main() of text_locale_tests: the number tables again, under a comma-decimal locale set the way
// the program gets it: from the environment, by the Qt application's start.
#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

int gArgc = 0;
char** gArgv = nullptr;

constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};

bool LocaleExists(const char* name)
{
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr)
        return false;
    freelocale(locale);
    return true;
}

// Builds de_DE.UTF-8 into folder from Debian's locale sources (package locales), as any user may.
bool BuildLocale(const std::string& folder)
{
    const std::string output = folder + "/de_DE.UTF-8";
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // localedef warns (exit 1) about some sources and still writes a usable locale.
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

class TCommaLocale : public testing::Environment {
public:
    void SetUp() override
    {
        const char* chosen = nullptr;
        for (const char* name : kCommaLocales) {
            if (LocaleExists(name)) {
                chosen = name;
                break;
            }
        }
        if (chosen == nullptr) {
            char pattern[] = "/tmp/vk27-locale-XXXXXX";
            if (mkdtemp(pattern) != nullptr) {
                Folder = pattern;
                if (BuildLocale(Folder)) {
                    setenv("LOCPATH", Folder.c_str(), 1);
                    if (LocaleExists("de_DE.UTF-8"))
                        chosen = "de_DE.UTF-8";
                }
            }
        }
        if (chosen == nullptr)
            GTEST_SKIP() << "No comma-decimal locale is installed and localedef (Debian package "
                            "locales) could not build de_DE.UTF-8: the number tables did not run "
                            "under a comma locale";
        setenv("LC_ALL", chosen, 1);
        setenv("LANG", chosen, 1);
        App = std::make_unique<QCoreApplication>(gArgc, gArgv);
    }

    void TearDown() override
    {
        App.reset();
        std::setlocale(LC_ALL, "C");
        if (!Folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(Folder, error);
        }
    }

private:
    std::unique_ptr<QCoreApplication> App;
    std::string Folder;
};

} // namespace

// glibc keeps the search path it parses from LOCPATH without freeing it; that is not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\nleak:__argz_create_sep\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gArgc = argc;
    gArgv = argv;
    testing::AddGlobalTestEnvironment(new TCommaLocale);
    return RUN_ALL_TESTS();
}
