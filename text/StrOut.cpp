// The text-file writer: replaces a file only once its new text is complete on disk.
#include "text/StrDef.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

// Lines are gathered and written in blocks of about this size.
constexpr std::size_t kWriteBuffer = 8192;
constexpr int kTempAttempts = 100;

bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class TStrOut : public IStrOut {
public:
    /// Writes into fd; with a temporary name, renames it to target on a successful close.
    TStrOut(int fd, std::string tempName, std::string target)
        : Fd(fd), TempName(std::move(tempName)), Target(std::move(target))
    {
        Buffer.reserve(kWriteBuffer + kStrLineLength);
    }
    ~TStrOut() { Close(); }

    bool WriteLine(const char* text) override
    {
        if (!IsOpen || Failed)
            return false;
        if (text != nullptr)
            Buffer.append(text);
        Buffer.append("\r\n");
        if (Buffer.size() >= kWriteBuffer)
            Flush();
        return !Failed;
    }

    bool Close() override
    {
        if (!IsOpen)
            return !Failed;
        IsOpen = false;
        Flush();
        if (!TempName.empty() && !Failed && fsync(Fd) != 0)
            Failed = true;
        if (close(Fd) != 0)
            Failed = true;
        if (TempName.empty())
            return !Failed;
        if (!Failed && rename(TempName.c_str(), Target.c_str()) != 0)
            Failed = true;
        if (Failed) {
            unlink(TempName.c_str());
            return false;
        }
        // The rename is durable only once the folder is written; failing that loses nothing.
        const int folder = open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
        return true;
    }

private:
    void Flush()
    {
        if (!Failed && !WriteAll(Fd, Buffer.data(), Buffer.size()))
            Failed = true;
        Buffer.clear();
    }

    int Fd;
    std::string TempName; ///< empty when writing straight into a device or pipe
    std::string Target;
    std::string Buffer;
    bool IsOpen = true;
    bool Failed = false;
};

// Opens a new file beside target that no one else has, with the default permissions.
int CreateTemp(const std::string& target, std::string& tempName)
{
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        static std::atomic<unsigned> counter{0};
        tempName = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

TRef<IStrOut> CreateStrOut(const std::string& fileName, std::string_view signature)
{
    if (fileName.empty())
        return {};
    std::string target = fileName;
    // A link stays a link: the file it names is the one replaced.
    char resolved[PATH_MAX];
    struct stat info {};
    if (lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(fileName.c_str(), resolved))
        target = resolved;

    TRef<IStrOut> writer;
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return {};
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe cannot be replaced (renaming over /dev/null would remove it): write
        // into it directly. Opening does not wait for a pipe's reader; writing then may.
        const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return {};
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            close(fd);
            return {};
        }
        writer.Reset(New<TStrOut>(fd, std::string(), target));
    } else {
        std::string tempName;
        const int fd = CreateTemp(target, tempName);
        if (fd < 0)
            return {};
        if (exists) {
            // The new file keeps the old one's permissions and, where allowed, its owner.
            fchmod(fd, info.st_mode & 07777);
            if (fchown(fd, info.st_uid, info.st_gid) != 0)
                fchmod(fd, info.st_mode & 0777);
        }
        writer.Reset(New<TStrOut>(fd, std::move(tempName), target));
    }
    const std::string line(signature);
    if (!line.empty() && !writer->WriteLine(line.c_str()))
        return {};
    return writer;
}

} // namespace vk27
