// Byte sources for the wave reader: a read-only file and a block of memory behind one small
// interface, and the opener through which the reader turns a name into a source (a test hands
// it memory instead of files).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vk27 {

/// Abstract byte source read from its start on. Positions are 64-bit.
class TByteStream {
public:
    virtual std::int64_t Size() = 0; ///< bytes; 0 once closed
    /// Up to count bytes into buffer; got is short only at the end (0 there or once closed).
    virtual void Read(void* buffer, std::int64_t count, std::int64_t& got) = 0;
    virtual void Close() = 0;
    /// Moves the read position to position (clamped to 0..Size()); false once closed.
    virtual bool Seek(std::int64_t position) = 0;
    virtual ~TByteStream() = default;
};

/// A regular file opened read-only as raw bytes.
class TFileStream final : public TByteStream {
public:
    /// The stream over the file, or nil when it is not a regular file that can be opened.
    static std::unique_ptr<TFileStream> Open(const std::string& fileName);

    std::int64_t Size() override { return IsOpen ? FileBytes : 0; }
    void Read(void* buffer, std::int64_t count, std::int64_t& got) override;
    void Close() override;
    bool Seek(std::int64_t position) override;

private:
    TFileStream() = default;

    std::filebuf File;
    std::int64_t FileBytes = 0;
    bool IsOpen = false;
};

/// Bytes shared with whoever made them; the stream keeps them alive.
class TMemoryStream final : public TByteStream {
public:
    explicit TMemoryStream(std::shared_ptr<const std::string> bytes) : Bytes(std::move(bytes)) {}

    std::int64_t Size() override;
    void Read(void* buffer, std::int64_t count, std::int64_t& got) override;
    void Close() override { Bytes.reset(); }
    bool Seek(std::int64_t position) override;

private:
    std::shared_ptr<const std::string> Bytes;
    std::int64_t Position = 0;
};

/// Turns a name into a byte source.
class EStreamOpener {
public:
    /// The source, or nil when name cannot be opened.
    virtual std::unique_ptr<TByteStream> Open(const std::string& name) = 0;

protected:
    ~EStreamOpener() = default;
};

/// Opens regular files.
class TFileOpener final : public EStreamOpener {
public:
    /// Finishes first a save of several files that was killed while it put them in place.
    std::unique_ptr<TByteStream> Open(const std::string& name) override;
};

/// Opens named blocks of memory: the files of a test or a fuzzer.
class TMemoryOpener final : public EStreamOpener {
public:
    void Add(const std::string& name, std::string bytes);
    std::unique_ptr<TByteStream> Open(const std::string& name) override;
    /// How often name was opened.
    std::int32_t OpenCount(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> Files;
    std::map<std::string, std::int32_t, std::less<>> Opens;
};

/// Reads the whole source when it holds at most maxBytes; false (text empty) otherwise.
[[nodiscard]] bool ReadAllBytes(TByteStream& stream, std::int64_t maxBytes, std::string& text);

} // namespace vk27
