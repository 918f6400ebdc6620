// Readers and writers of the system's text files and the key=value line syntax they share: the
// reader cursor over a block, named lists of readers, sections, key matching and the writer.
#pragma once

#include "text/Numbers.h"
#include "text/StrBlock.h"
#include "wave/COMDef.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

/// A read cursor over a half-open byte range of one block. Positions are relative to the range's
/// start. Line buffers are given with their length in bytes (kStrLineLength in every reader); a
/// buffer of length < 1 is not written.
class IStrIn : public IUnknown {
public:
    /// 3: a new reader over the same block from start to stop, at its start; a stop below start
    /// means the end of the block. Both ends are clamped to the block. False only for a null
    /// out-parameter.
    virtual bool SubRange(std::int32_t start, std::int32_t stop, IStrIn** reader) = 0;
    /// 4: moves the cursor, clamped to 0..GetSize().
    virtual void SetPos(std::int32_t pos) = 0;
    virtual std::int32_t GetPos() = 0;  // 5
    virtual std::int32_t GetSize() = 0; // 6: stop - start
    /// 7: copies the blanks (spaces, tabs) at the cursor and moves past them; "" at the end.
    virtual char* ReadIndent(char* buffer, std::int32_t length) = 0;
    /// 8: reads one line (leading blanks skipped, at most length - 1 characters, trailing spaces
    /// removed, a blank line as " "); "" when no lines are left in the range.
    virtual char* ReadLine(char* buffer, std::int32_t length) = 0;
    /// 9: reads lines until one is empty or equals endLine; returns the position where the last
    /// line read began (its indentation included).
    virtual std::int32_t SkipTo(char* line, const char* endLine, std::int32_t length) = 0;
};

/// Named readers, numbered from 1.
class IStrInList : public IUnknown {
public:
    virtual std::int32_t Count() = 0; // 3
    /// 4: the name of entry index; "" outside 1..Count. Valid while the list lives.
    virtual const char* GetName(std::int32_t index) = 0;
    /// 5: a fresh reader over the whole range of entry index, and true; nullptr and false
    /// outside 1..Count.
    virtual bool GetItem(std::int32_t index, IStrIn** reader) = 0;
};

/// A text file being written. Lines end with CR LF.
class IStrOut : public IUnknown {
public:
    /// 3: writes the text and CR LF. False once any write has failed: the failure is sticky
    /// and the file being replaced stays as it was.
    virtual bool WriteLine(const char* text) = 0;
    /// 4: finishes the file; true when every line reached it and it now stands under its name.
    /// Later calls give the same answer. Destroying the writer closes it too.
    virtual bool Close() = 0;
};

class TStrIn : public IStrIn {
public:
    /// A reader over the whole block (an empty reader for nullptr).
    explicit TStrIn(TStrBlock* block);
    /// A reader over [start, stop) of the block, both clamped to it (stop to start..size).
    TStrIn(TStrBlock* block, std::int32_t start, std::int32_t stop);

    bool SubRange(std::int32_t start, std::int32_t stop, IStrIn** reader) override;
    void SetPos(std::int32_t pos) override;
    std::int32_t GetPos() override { return Pos - Start; }
    std::int32_t GetSize() override { return Stop - Start; }
    char* ReadIndent(char* buffer, std::int32_t length) override;
    char* ReadLine(char* buffer, std::int32_t length) override;
    std::int32_t SkipTo(char* line, const char* endLine, std::int32_t length) override;

private:
    TRef<TStrBlock> Block;
    std::int32_t Pos = 0;
    std::int32_t Start = 0;
    std::int32_t Stop = 0;
};

class TStrInList : public IStrInList {
public:
    static constexpr std::int32_t kMaxEntries = 256;

    std::int32_t Count() override { return EntryCount; }
    const char* GetName(std::int32_t index) override;
    bool GetItem(std::int32_t index, IStrIn** reader) override;

    /// Appends an entry holding a reference to the reader; false, and nothing added, for a null
    /// reader or when kMaxEntries are held. A null name is "".
    bool Add(IStrIn* reader, const char* name);

private:
    struct TEntry {
        TRef<IStrIn> Reader;
        std::string Name;
    };
    std::array<TEntry, kMaxEntries> Entries;
    std::int32_t EntryCount = 0;
};

/// A reader over the whole block of a recognised file (LoadStrBlock); nothing otherwise.
TRef<IStrIn> OpenStrIn(const std::string& fileName, std::string_view signature);
TRef<IStrIn> OpenStrInFromMemory(std::string_view bytes, std::string_view signature);

/// Cuts out the section whose head line was just read: a reader from the cursor to the line
/// equal to endLine (or to the end of the range when there is none); the reader is left after
/// that line. Never nothing.
TRef<IStrIn> ReadSection(IStrIn& reader, const char* endLine);

/// True when the line starts with the key (exactly, case-sensitive); rest is then the text after
/// the key and is otherwise left alone. False for a null line or key.
bool MatchKey(const char* line, const char* key, const char*& rest);

/// MatchKey, then the rest as a number (ParseInt, ParseSingle, ParseDouble). True only when the
/// key matched and the number was well formed: value is written only then. A line with the key
/// and a malformed number is thus a line that matches nothing, and is ignored.
bool MatchInt(const char* line, const char* key, std::int32_t& value);
bool MatchSingle(const char* line, const char* key, float& value);
bool MatchDouble(const char* line, const char* key, double& value);

/// Creates the file name with the signature as its first line (no line for an empty signature). The text goes
/// to a temporary file in the same folder, which replaces the file only when the writer closes without a
/// failure, so a failed write never loses the file it would replace. Nothing when the folder
/// cannot take a file or name is a folder.
TRef<IStrOut> CreateStrOut(const std::string& fileName, std::string_view signature);

} // namespace vk27
