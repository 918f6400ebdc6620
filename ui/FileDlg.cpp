/*
 * Puts up the Open and Save dialogs and asks the questions that come before a file is written.
 * Both dialog functions pack their arguments into a TFileChoice, hand it to the prompter and copy
 * the answer back on success only, so a cancelled dialog leaves the caller's variables alone.
 * ChooseMeasureFile builds on SaveFileDialog, and CheckWritable starts with CheckPathExists. A
 * failed path check has already shown its message when it returns false.
 */
#include "ui/FileDlg.h"

#include "text/PathName.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenDef.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vk27 {

namespace {

// A dialog may move the process's current directory; relative names elsewhere rely on it.
class TKeepCurrentDirectory {
public:
    TKeepCurrentDirectory() : Saved(CurrentDirectory()) {}
    ~TKeepCurrentDirectory()
    {
        // chdir runs only when the directory differs, and its failure is ignored because a
        // destructor has no way to report it.
        if (!Saved.empty() && CurrentDirectory() != Saved)
            static_cast<void>(::chdir(Saved.c_str()));
    }
    TKeepCurrentDirectory(const TKeepCurrentDirectory&) = delete;
    TKeepCurrentDirectory& operator=(const TKeepCurrentDirectory&) = delete;

private:
    std::string Saved;
};

TWndHandle ActiveWindow()
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter == nullptr ? TWndHandle{} : adapter->GetActiveWindow();
}

// The directory to check for a file: "./" for a bare name.
std::string DirectoryToCheck(const std::string& fileName)
{
    // access() and is_directory() both fail on an empty path, so a bare "a.dat" is checked in the
    // current directory.
    const std::string dir = DirectoryOf(fileName);
    return dir.empty() ? std::string("./") : dir;
}

bool Exists(const std::string& name)
{
    std::error_code error;
    return std::filesystem::exists(name, error);
}

} // namespace

bool OpenFileDialog(std::string& name, const std::string& title, const std::string& filter,
                    const std::string& initialDirectory, const std::string& defaultExtension)
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr)
        return false;
    // Declared before the dialog runs, so that its destructor restores the directory on the
    // cancelled return as well as the accepted one.
    TKeepCurrentDirectory keep;
    TFileChoice choice{title, filter, 0, initialDirectory, defaultExtension, name};
    if (!prompter->ChooseFile(ActiveWindow(), false, choice) || choice.Path.empty())
        return false;
    name = std::move(choice.Path);
    return true;
}

bool SaveFileDialog(std::string& name, const std::string& title, const std::string& filter,
                    std::int32_t& filterIndex, const std::string& defaultExtension)
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr)
        return false;
    TKeepCurrentDirectory keep;
    TFileChoice choice{title, filter, filterIndex, {}, defaultExtension, name};
    if (!prompter->ChooseFile(ActiveWindow(), true, choice) || choice.Path.empty())
        return false;
    name = std::move(choice.Path);
    filterIndex = choice.FilterIndex;
    return true;
}

bool ChooseMeasureFile(std::string& name)
{
    std::int32_t filterIndex = 0;
    if (!SaveFileDialog(name, "Measure sequence of waveform records", "Measurement data (*.dat)", filterIndex,
                        "dat"))
        return false;
    // From here on name holds the new choice, whatever the later answers are. A file that does not
    // exist yet needs no question.
    if (!Exists(name))
        return true;
    const std::string caption = "Measure sequence";
    const std::int32_t append =
        TaskMessage("Append to " + name + "?", caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (append == IDYES)
        return true;
    // No leads on to the overwrite question; Cancel ends the choice with the file untouched.
    if (append != IDNO)
        return false;
    // The second button, No, is the default here, so a stray Enter keeps the existing data.
    if (TaskMessage("Overwrite " + name + "?", caption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return false;
    std::error_code error;
    // A file that stays would be appended to after all: say no rather than mislead.
    return std::filesystem::remove(name, error) && !error;
}

bool CheckPathExists(const std::string& fileName, const std::string& caption)
{
    const std::string dir = DirectoryToCheck(fileName);
    std::error_code error;
    if (std::filesystem::is_directory(dir, error))
        return true;
    TaskMessage("Path " + DirectoryOf(fileName) + " does not exist", caption, MB_OK | MB_ICONERROR);
    return false;
}

bool CheckWritable(const std::string& fileName, const std::string& previousName, const std::string& caption)
{
    if (!CheckPathExists(fileName, caption))
        return false;
    // Looked up once, so the read-only test and the overwrite question judge the same state.
    const bool exists = Exists(fileName);
    // access() asks the kernel, so permission bits, ownership and read-only mounts all count.
    if (exists && ::access(fileName.c_str(), W_OK) != 0) {
        TaskMessage("File " + fileName + " is read-only", caption, MB_OK | MB_ICONERROR);
        return false;
    }
    const std::string dir = DirectoryToCheck(fileName);
    // Tested for an existing file too: creating or replacing a directory entry needs write
    // permission on the directory, not on the file.
    if (::access(dir.c_str(), W_OK) != 0) {
        TaskMessage("Path " + DirectoryOf(fileName) + " is read-only", caption, MB_OK | MB_ICONERROR);
        return false;
    }
    // The names are compared as text: saving back to previousName asks nothing, while another
    // spelling of the same path does ask.
    if (fileName != previousName && exists)
        return TaskMessage("Overwrite " + fileName + "?", caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    return true;
}

} // namespace vk27
