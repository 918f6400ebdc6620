// The text-file writer: replaces a file only once its new text is complete on disk.
#include "text/FileReplace.h"
#include "text/StrDef.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

// Lines are gathered and written in blocks of about this size.
constexpr std::size_t kWriteBuffer = 8192;

class TStrOut : public IStrOut {
public:
    /// Writes a file that replaces its target on a successful close.
    explicit TStrOut(std::unique_ptr<TReplacingFile> file) : File(std::move(file)), Fd(File->Fd())
    {
        Reserve();
    }
    /// Writes straight into fd, a device or pipe that cannot be replaced.
    explicit TStrOut(int fd) : Fd(fd) { Reserve(); }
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
        if (!File) {
            Failed = close(Fd) != 0 || Failed;
            return !Failed;
        }
        if (Failed) {
            File->Abandon();
            return false;
        }
        std::string why;
        TReplacingFile* const files[] = {File.get()};
        Failed = !ReplaceFiles(files, why);
        return !Failed;
    }

private:
    void Reserve() { Buffer.reserve(kWriteBuffer + kStrLineLength); }

    void Flush()
    {
        if (!Failed && !WriteWhole(Fd, Buffer))
            Failed = true;
        Buffer.clear();
    }

    std::unique_ptr<TReplacingFile> File; ///< null when writing straight into a device or pipe
    int Fd;
    std::string Buffer;
    bool IsOpen = true;
    bool Failed = false;
};

} // namespace

TRef<IStrOut> CreateStrOut(const std::string& fileName, std::string_view signature)
{
    if (fileName.empty())
        return {};
    TRef<IStrOut> writer;
    struct stat info {};
    if (stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode))
            return {};
        // A device or pipe cannot be replaced (renaming over /dev/null would remove it): write
        // into it directly. Opening does not wait for a pipe's reader; writing then may.
        const int fd = open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return {};
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            close(fd);
            return {};
        }
        writer.Reset(New<TStrOut>(fd));
    } else {
        // A link stays a link, an existing file keeps its permissions: the replacing file sees to both.
        auto file = std::make_unique<TReplacingFile>();
        if (!file->Open(fileName))
            return {};
        writer.Reset(New<TStrOut>(std::move(file)));
    }
    const std::string line(signature);
    if (!line.empty() && !writer->WriteLine(line.c_str()))
        return {};
    return writer;
}

} // namespace vk27
