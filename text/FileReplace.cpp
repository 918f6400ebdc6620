#include "text/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vk27 {
namespace {

constexpr std::string_view kTempSuffix = ".vk27tmp";
constexpr std::string_view kJournalSuffix = ".vk27save";
/// Links followed at most from a target to the file it names, as the kernel does.
constexpr int kMaxLinkDepth = 40;
constexpr int kTempAttempts = 100;

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

/// The folder of a file path, with its trailing slash ("" for a bare name).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// path with its symbolic links followed to the file they name, existing or not.
std::string FollowLinks(std::string path)
{
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        path = !target.empty() && target[0] == '/' ? target : FolderOf(path) + target;
    }
    return path;
}

/// A process id written in a temporary's or journal's name or text; 0 when there is none.
pid_t PidIn(std::string_view text)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return error == std::errc() && end != text.data() ? pid : 0;
}

bool IsRunning(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

/// ".name.PID-N.vk27tmp" beside target, new.
std::string NewTempName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return FolderOf(target) + "." + BaseOf(target) + "." + std::to_string(getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix);
}

/// The process of a hidden temporary: the number after the last dot before the suffix.
pid_t TempOwner(std::string_view name)
{
    if (name.size() <= kTempSuffix.size() || name.front() != '.' || !name.ends_with(kTempSuffix))
        return 0;
    name.remove_suffix(kTempSuffix.size());
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? 0 : PidIn(name.substr(dot + 1));
}

std::string ReadText(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

/// Makes the folder's entries durable; failing that loses nothing already renamed.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

/// Gives the unnamed file fd the name name (which must not exist); false with errno set.
bool LinkUnnamed(int fd, const std::string& name)
{
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    // Without the privilege for an empty path the process's own view of the file serves.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

/// An unnamed file in folder where the file system has them (draft empty), else a new hidden
/// temporary named for path (its name in draft); -1 when neither can be made.
int OpenDraft(const std::string& path, mode_t mode, std::string& draft)
{
    draft.clear();
    const std::string folder = FolderOf(path);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    for (int attempt = 0; fd < 0 && attempt < kTempAttempts; ++attempt) {
        draft = NewTempName(path);
        fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        draft.clear();
    return fd;
}

std::string JournalNameFor(const std::string& first)
{
    return FolderOf(first) + "." + BaseOf(first) + std::string(kJournalSuffix);
}

/// A journal's first line: the process, then N while the files are being named (a kill then
/// leaves the old set: the temporaries go) or R while they are being renamed (a kill then leaves
/// the new set to finish). One "temporary TAB target" line per file follows.
constexpr char kNaming = 'N';
constexpr char kRenaming = 'R';

std::string JournalText(std::span<TReplacingFile* const> files, const std::vector<std::string>& temps)
{
    std::string text = std::to_string(getpid()) + " " + kNaming + "\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += temps[i] + "\t" + files[i]->Target() + "\n";
    return text;
}

/// A regular file of this user, not a link: only such journals and temporaries are acted on, so
/// that files another user left in a shared folder move nothing.
bool IsOwnFile(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

/// Whether temp is a temporary that process pid made for target: beside it and named after it.
bool IsTempOf(const std::string& temp, const std::string& target, pid_t pid)
{
    const std::string stem = FolderOf(target) + "." + BaseOf(target) + "." + std::to_string(pid) + "-";
    if (target.empty() || temp.size() <= stem.size() + kTempSuffix.size() ||
        temp.compare(0, stem.size(), stem) != 0 || !temp.ends_with(kTempSuffix))
        return false;
    const std::string_view serial(temp.data() + stem.size(), temp.size() - stem.size() - kTempSuffix.size());
    return serial.find_first_not_of("0123456789") == std::string_view::npos;
}

/// Rolls a journal of an ended process back (N) or forward (R), then removes it.
void FinishJournal(const std::string& journal)
{
    if (!IsOwnFile(journal))
        return;
    const std::string text = ReadText(journal);
    const std::size_t firstLine = text.find('\n');
    const pid_t pid = PidIn(text);
    if (IsRunning(pid))
        return;
    if (firstLine == std::string::npos || firstLine < 2 || pid <= 0) {
        unlink(journal.c_str()); // says nothing that could be carried out
        return;
    }
    const bool forward = text[firstLine - 1] == kRenaming;
    for (std::size_t at = firstLine + 1; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string temp = line.substr(0, tab);
        const std::string target = line.substr(tab + 1);
        if (!IsTempOf(temp, target, pid) || !IsOwnFile(temp))
            continue;
        if (forward)
            std::rename(temp.c_str(), target.c_str());
        else
            unlink(temp.c_str());
    }
    unlink(journal.c_str());
    SyncFolder(FolderOf(journal));
}

} // namespace

void FinishInterruptedSaveOf(const std::string& first)
{
    const std::string journal = JournalNameFor(first);
    if (access(journal.c_str(), F_OK) == 0)
        FinishJournal(journal);
}

void FinishInterruptedSaves(const std::string& folder)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> journals, temps;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > kJournalSuffix.size() + 1 && name.front() == '.' && name.ends_with(kJournalSuffix))
            journals.push_back(prefix + std::string(name));
        else if (const pid_t owner = TempOwner(name);
                 owner > 0 && !IsRunning(owner) && IsOwnFile(prefix + std::string(name)))
            temps.push_back(prefix + std::string(name));
    }
    closedir(dir);
    // Journals first: they still need the temporaries they list.
    for (const std::string& journal : journals)
        FinishJournal(journal);
    for (const std::string& temp : temps)
        unlink(temp.c_str());
}

std::string NotRegularReason(unsigned mode)
{
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a device";
    return std::string("not a regular file (") + kind + ")";
}

bool WriteWhole(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A device that takes nothing without saying why is full.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool TReplacingFile::Open(const std::string& target)
{
    Abandon();
    Reason.clear();
    if (target.empty()) {
        Reason = "no file name";
        return false;
    }
    Resolved = FollowLinks(target);
    FinishInterruptedSaves(FolderOf(Resolved));
    // A save keeps the permissions of the file it replaces; a new file gets the usual ones.
    mode_t mode = 0666;
    struct stat old {};
    const bool replacing = stat(Resolved.c_str(), &old) == 0;
    if (replacing) {
        if (!S_ISREG(old.st_mode)) {
            Reason = NotRegularReason(old.st_mode);
            return false;
        }
        mode = old.st_mode & 07777;
    }
    // An unnamed file leaves nothing behind whenever the process ends before it is put in place.
    Descriptor = OpenDraft(Resolved, mode, TempName);
    if (Descriptor < 0) {
        Reason = ErrorText(errno);
        return false;
    }
    if (replacing) {
        // open took the process's mask away from the old file's permissions; the owner is kept
        // where that is allowed, and set-id bits only with it.
        if (fchown(Descriptor, old.st_uid, old.st_gid) != 0)
            mode &= 0777;
        (void)fchmod(Descriptor, mode);
    }
    return true;
}

void TReplacingFile::Failed(int error)
{
    Failed(ErrorText(error));
}

void TReplacingFile::Failed(const std::string& why)
{
    if (Reason.empty())
        Reason = why;
}

bool TReplacingFile::Name(const std::string& name)
{
    if (!TempName.empty())
        return true;
    if (!LinkUnnamed(Descriptor, name)) {
        Failed(errno);
        return false;
    }
    TempName = name;
    return true;
}

void TReplacingFile::Abandon()
{
    if (Descriptor >= 0) {
        close(Descriptor);
        Descriptor = -1;
    }
    if (!TempName.empty()) {
        unlink(TempName.c_str());
        TempName.clear();
    }
}

bool ReplaceFiles(std::span<TReplacingFile* const> files, std::string& why)
{
    std::string journal;
    const auto fail = [&](const std::string& reason) {
        why = reason;
        for (TReplacingFile* file : files)
            file->Abandon();
        if (!journal.empty())
            unlink(journal.c_str());
        return false;
    };
    // Every file complete on disk before any is named.
    std::vector<std::string> temps;
    for (TReplacingFile* file : files) {
        if (!file->IsOpen())
            return fail(file->Why().empty() ? "the file was not written" : file->Why());
        if (fsync(file->Fd()) != 0)
            file->Failed(errno);
        if (!file->Reason.empty())
            return fail(file->Why());
        temps.push_back(file->TempName.empty() ? NewTempName(file->Target()) : file->TempName);
    }
    int journalFd = -1;
    if (files.size() > 1) {
        const std::string name = JournalNameFor(files.front()->Target());
        FinishJournal(name); // one left by a killed save of the same files
        // Written whole under a temporary name and then linked in place, so that a journal is
        // never seen half-written, and only one save of these files keeps one.
        std::string draft;
        journalFd = OpenDraft(name, 0644, draft);
        if (journalFd < 0)
            return fail(ErrorText(errno));
        const bool written = WriteWhole(journalFd, JournalText(files, temps)) && fsync(journalFd) == 0;
        const int error = errno;
        const bool placed = written && (draft.empty() ? LinkUnnamed(journalFd, name)
                                                      : link(draft.c_str(), name.c_str()) == 0);
        const int linkError = errno;
        if (!draft.empty())
            unlink(draft.c_str());
        if (!placed) {
            close(journalFd);
            if (!written)
                return fail(ErrorText(error));
            return fail(linkError == EEXIST ? "another save of these files is under way"
                                            : ErrorText(linkError));
        }
        journal = name;
        SyncFolder(FolderOf(journal));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        TReplacingFile& file = *files[i];
        if (!file.Name(temps[i]) || close(std::exchange(file.Descriptor, -1)) != 0) {
            file.Failed(errno);
            if (journalFd >= 0)
                close(journalFd);
            return fail(file.Why());
        }
    }
    if (journalFd >= 0) {
        // From here on a kill leaves the new set to be finished, not the old one to be kept.
        const std::string state(1, kRenaming);
        const auto at = static_cast<off_t>(std::to_string(getpid()).size() + 1);
        const bool marked = pwrite(journalFd, state.data(), 1, at) == 1 && fsync(journalFd) == 0;
        const int error = errno;
        close(journalFd);
        if (!marked)
            return fail(ErrorText(error));
    }
    bool renamed = true;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::rename(temps[i].c_str(), files[i]->Target().c_str()) != 0) {
            if (renamed)
                why = ErrorText(errno);
            renamed = false;
            unlink(temps[i].c_str());
        }
        files[i]->TempName.clear();
        if (std::find(folders.begin(), folders.end(), FolderOf(files[i]->Target())) == folders.end())
            folders.push_back(FolderOf(files[i]->Target()));
    }
    for (const std::string& folder : folders)
        SyncFolder(folder);
    if (!journal.empty())
        unlink(journal.c_str());
    return renamed;
}

} // namespace vk27
