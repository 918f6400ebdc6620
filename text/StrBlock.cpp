#include "text/StrBlock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::int32_t kAppendStep = 1024;
// Enough to hold any signature line with its line end; a longer first line is no signature.
constexpr std::int32_t kSignaturePrefix = 4096;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ;
}

std::int32_t TrimEnd(const char* text, std::int32_t begin, std::int32_t end)
{
    while (end > begin && text[end - 1] == ' ')
        --end;
    return end;
}

// Body start of bytes whose first line equals the signature, or -1. With complete false the
// bytes are only the start of a file: a first line that does not end inside them is no match.
std::int64_t FindBody(std::string_view bytes, std::string_view signature, bool complete)
{
    if (signature.empty() || bytes.size() > static_cast<std::size_t>(kMaxStrBlockSize))
        return -1;
    const auto size = static_cast<std::int32_t>(bytes.size());
    const TLineSpan line = ScanLine(bytes.data(), 0, size);
    if (!complete && line.End == size)
        return -1;
    const std::int32_t end = TrimEnd(bytes.data(), line.Begin, line.End);
    if (bytes.substr(line.Begin, end - line.Begin) != signature)
        return -1;
    return line.Next;
}

// Reads up to count bytes at offset; the number read, or -1 on an error.
std::int64_t ReadAt(int fd, char* destination, std::int64_t count, std::int64_t offset)
{
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, destination + done, static_cast<std::size_t>(count - done),
                                static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break; // the file shrank while it was read: what is there is the file
        done += n;
    }
    return done;
}

class TFileCloser {
public:
    explicit TFileCloser(int fd) : Fd(fd) {}
    ~TFileCloser() { close(Fd); }
    TFileCloser(const TFileCloser&) = delete;
    TFileCloser& operator=(const TFileCloser&) = delete;

private:
    int Fd;
};

} // namespace

TStrBlock::TStrBlock(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kMaxStrBlockSize))
        return;
    Size = static_cast<std::int32_t>(bytes.size());
    Capacity = Size;
    Text = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(Size));
    std::memcpy(Text.get(), bytes.data(), bytes.size());
}

std::int32_t TStrBlock::ReadBytes(void* destination, std::int32_t count, std::int32_t& pos) const
{
    pos = std::clamp(pos, 0, Size);
    const std::int32_t n = std::clamp(count, 0, Size - pos);
    if (n == 0)
        return 0;
    std::memcpy(destination, Text.get() + pos, static_cast<std::size_t>(n));
    pos += n;
    return n;
}

bool TStrBlock::AppendText(const char* text, std::int32_t length)
{
    if (length < 0 || (length > 0 && text == nullptr))
        return false;
    const std::int64_t needed = std::int64_t{Size} + length + 1;
    if (needed > kMaxStrBlockSize)
        return false;
    if (needed > Capacity) {
        // Whole steps of 1024, and at least half as much again, so that many small appends
        // (a client adding parameter lines one by one) do not copy the block each time.
        std::int64_t capacity = std::max(needed, std::int64_t{Capacity} + Capacity / 2);
        capacity = std::min((capacity + kAppendStep - 1) / kAppendStep * kAppendStep, kMaxStrBlockSize);
        auto grown = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
        if (Size > 0)
            std::memcpy(grown.get(), Text.get(), static_cast<std::size_t>(Size));
        Text = std::move(grown);
        Capacity = static_cast<std::int32_t>(capacity);
    }
    if (length > 0)
        std::memcpy(Text.get() + Size, text, static_cast<std::size_t>(length));
    Text[static_cast<std::size_t>(Size + length)] = '\0';
    Size = static_cast<std::int32_t>(needed);
    return true;
}

TLineSpan ScanLine(const char* text, std::int32_t pos, std::int32_t stop)
{
    TLineSpan line;
    std::int32_t i = pos;
    while (i < stop && IsBlank(text[i]))
        ++i;
    line.Begin = i;
    while (i < stop && !IsLineEnd(text[i]))
        ++i;
    line.End = i;
    line.Next = i;
    if (i == stop)
        return line;
    const char terminator = text[i];
    line.Blank = line.Begin == i && terminator != kCtrlZ;
    ++line.Next;
    // CR LF is one line end; LF LF is two, so a blank line of an LF file is kept.
    if (terminator != '\n' && line.Next < stop && text[line.Next] == '\n')
        ++line.Next;
    return line;
}

char* ReadTextLine(const char* text, std::int32_t& pos, std::int32_t stop, char* destination,
                   std::int32_t length)
{
    const TLineSpan line = ScanLine(text, pos, stop);
    pos = line.Next;
    std::int32_t end = std::min(line.End, line.Begin + (length - 1));
    end = TrimEnd(text, line.Begin, end);
    const std::int32_t stored = end - line.Begin;
    if (stored > 0) {
        std::memcpy(destination, text + line.Begin, static_cast<std::size_t>(stored));
        destination[stored] = '\0';
        return destination;
    }
    // A line cut to nothing by a one-byte buffer is still not the end, but " " does not fit.
    if (line.Blank && length >= 2) {
        destination[0] = ' ';
        destination[1] = '\0';
        return destination;
    }
    destination[0] = '\0';
    return destination;
}

TRef<TStrBlock> LoadStrBlockFromMemory(std::string_view bytes, std::string_view signature)
{
    const std::int64_t body = FindBody(bytes, signature, true);
    if (body < 0 || body >= static_cast<std::int64_t>(bytes.size()))
        return {};
    return TRef<TStrBlock>(New<TStrBlock>(bytes.substr(static_cast<std::size_t>(body))));
}

TRef<TStrBlock> LoadStrBlock(const std::string& fileName, std::string_view signature)
{
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    TFileCloser closer(fd);
    return LoadStrBlockFromFile(fd, signature);
}

TRef<TStrBlock> LoadPlainText(const std::string& fileName)
{
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    TFileCloser closer(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStrBlockSize)
        return {};
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    const std::int64_t got = ReadAt(fd, bytes.data(), info.st_size, 0);
    if (got < 0)
        return {};
    bytes.resize(static_cast<std::size_t>(got));
    return TRef<TStrBlock>(New<TStrBlock>(bytes));
}

TRef<TStrBlock> LoadStrBlockFromFile(int fd, std::string_view signature)
{
    struct stat info {};
    // Only regular files: a FIFO or a device could block or never end.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStrBlockSize)
        return {};
    const std::int64_t size = info.st_size;
    // Most files tried are not of this kind (every open tries several kinds): their first line
    // decides without reading the rest.
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(size, kSignaturePrefix)), '\0');
    const std::int64_t prefix = ReadAt(fd, bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
    if (prefix < 0)
        return {};
    bytes.resize(static_cast<std::size_t>(prefix));
    if (FindBody(bytes, signature, prefix == size) < 0)
        return {};
    if (prefix < size) {
        bytes.resize(static_cast<std::size_t>(size));
        const std::int64_t rest = ReadAt(fd, bytes.data() + prefix, size - prefix, prefix);
        if (rest < 0)
            return {};
        bytes.resize(static_cast<std::size_t>(prefix + rest));
    }
    return LoadStrBlockFromMemory(bytes, signature);
}

} // namespace vk27
