/*
 * Writes and removes the D-Bus service file that lets the session bus start this program. The
 * folder comes from the environment and the program's path from /proc, and both are passed in as
 * plain strings, with an empty one meaning unknown. The file's text is built and checked before
 * anything on disk is touched, and the new file then replaces the old one as a whole.
 */
#include "shell/Registration.h"

#include "text/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

bool IsPlainPathChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+';
}

// The bus splits Exec like a shell: inside single quotes nothing is special, and a quote itself
// is written as '\'' (close, escaped quote, reopen).
std::string QuoteForExec(const std::string& path)
{
    bool plain = true;
    for (char c : path)
        plain = plain && IsPlainPathChar(c);
    if (plain)
        return path;
    // For example, /opt/my app becomes '/opt/my app', while /usr/bin/vk27 is returned unquoted.
    std::string quoted = "'";
    for (char c : path) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

} // namespace

std::string ActivationFolder(const char* xdgDataHome, const char* home)
{
    std::string base;
    // The XDG base-directory rules call a relative value invalid: it is ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        base = xdgDataHome;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return {};
    // Trailing slashes are dropped so that the join below gives single ones. A base of "/" becomes
    // empty, which yields /dbus-1/services.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    return base + "/dbus-1/services";
}

std::string ActivationFolder()
{
    return ActivationFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string RunningProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !path.is_absolute())
        return {};
    return path.string();
}

std::optional<std::string> ActivationFileText(const std::string& programPath)
{
    if (programPath.empty() || programPath[0] != '/')
        return std::nullopt;
    for (char c : programPath)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    return "[D-BUS Service]\nName=VK27.Application\nExec=" + QuoteForExec(programPath) + " -AUTOMATION\n";
}

bool WriteActivationFile(const std::string& folder, const std::string& programPath)
{
    // A refused path ends here, before any folder is created.
    const std::optional<std::string> text = ActivationFileText(programPath);
    if (!text || folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;

    TReplacingFile file;
    if (!file.Open(folder + "/" + kActivationFileName))
        return false;
    // Service files are readable by all, as tools reading them expect of any other.
    if (::fchmod(file.Fd(), 0644) != 0 || !WriteWhole(file.Fd(), *text))
        return false;
    std::string why;
    TReplacingFile* const files[] = {&file};
    return ReplaceFiles(files, why);
}

bool RemoveActivationFile(const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string name = folder + "/" + kActivationFileName;
    if (::unlink(name.c_str()) == 0)
        return true;
    // ENOENT also covers a missing folder: either way no file is left, which counts as success.
    return errno == ENOENT;
}

} // namespace vk27
