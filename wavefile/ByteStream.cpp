/*
 * Hands out the bytes that the wave reader works on, from a regular file or from a block of
 * memory. Both sources fill as much of a request as they can and report the count, so the end, a
 * failed read and a closed stream all look alike to the caller: fewer bytes than asked. Seeks
 * clamp into the source, and after Close the size and reads give zero.
 */
#include "wavefile/ByteStream.h"

#include "text/FileReplace.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace vk27 {

std::unique_ptr<TByteStream> TFileOpener::Open(const std::string& name)
{
    // Has to come before the open: the stream fixes its size when it opens and would keep that of
    // the file as it stood before the save was finished.
    FinishInterruptedSaveOf(name);
    return TFileStream::Open(name);
}

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& fileName)
{
    std::error_code error;
    // A FIFO or a device would block or never end: only regular files are wave files.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error))
        return nullptr;
    // The size is taken once, and Seek clamps to it later, so it must fit a signed 64-bit
    // position.
    const std::uintmax_t bytes = std::filesystem::file_size(fileName, error);
    if (error || bytes > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
        return nullptr;
    std::unique_ptr<TFileStream> stream(new TFileStream());
    if (stream->File.open(fileName, std::ios::in | std::ios::binary) == nullptr)
        return nullptr;
    stream->FileBytes = static_cast<std::int64_t>(bytes);
    stream->IsOpen = true;
    return stream;
}

void TFileStream::Read(void* buffer, std::int64_t count, std::int64_t& got)
{
    got = 0;
    if (!IsOpen || count <= 0)
        return;
    char* out = static_cast<char*>(buffer);
    // sgetn may return less than asked before the end; only a zero means the end.
    while (got < count) {
        const std::streamsize piece = File.sgetn(out + got, static_cast<std::streamsize>(count - got));
        if (piece <= 0)
            break;
        got += piece;
    }
}

void TFileStream::Close()
{
    if (IsOpen)
        File.close();
    IsOpen = false;
}

bool TFileStream::Seek(std::int64_t position)
{
    if (!IsOpen)
        return false;
    position = std::clamp<std::int64_t>(position, 0, FileBytes);
    return File.pubseekpos(static_cast<std::streamoff>(position), std::ios::in) != std::streampos(-1);
}

std::int64_t TMemoryStream::Size()
{
    return Bytes ? static_cast<std::int64_t>(Bytes->size()) : 0;
}

void TMemoryStream::Read(void* buffer, std::int64_t count, std::int64_t& got)
{
    got = 0;
    if (!Bytes || count <= 0)
        return;
    // Never negative: Seek clamps Position to the size and Read moves it only by what it copied.
    got = std::min(count, Size() - Position);
    std::memcpy(buffer, Bytes->data() + Position, static_cast<std::size_t>(got));
    Position += got;
}

bool TMemoryStream::Seek(std::int64_t position)
{
    if (!Bytes)
        return false;
    Position = std::clamp<std::int64_t>(position, 0, Size());
    return true;
}

void TMemoryOpener::Add(const std::string& name, std::string bytes)
{
    // Adding a name again serves later opens; streams already open keep the old bytes alive.
    Files[name] = std::make_shared<const std::string>(std::move(bytes));
}

std::unique_ptr<TByteStream> TMemoryOpener::Open(const std::string& name)
{
    const auto found = Files.find(name);
    if (found == Files.end())
        return nullptr;
    // Failed opens are not counted.
    ++Opens[name];
    return std::make_unique<TMemoryStream>(found->second);
}

std::int32_t TMemoryOpener::OpenCount(const std::string& name) const
{
    const auto found = Opens.find(name);
    return found == Opens.end() ? 0 : found->second;
}

bool ReadAllBytes(TByteStream& stream, std::int64_t maxBytes, std::string& text)
{
    text.clear();
    const std::int64_t size = stream.Size();
    if (size < 0 || size > maxBytes)
        return false;
    text.resize(static_cast<std::size_t>(size));
    std::int64_t got = 0;
    stream.Read(text.data(), size, got);
    // A source that gives less than its size still counts as read; the text is cut to what came.
    text.resize(static_cast<std::size_t>(got));
    return true;
}

} // namespace vk27
