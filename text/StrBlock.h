// The text block: the bytes of a text file after its signature line (or text assembled in
// memory), shared by every reader over it, and the line reading that all readers use.
#pragma once

#include "wave/COMDef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vk27 {

/// Length of the line buffers of every reader of the system: 255 characters and the terminator.
inline constexpr std::int32_t kStrLineLength = 256;

/// Longest body a block holds: sizes and positions are 32-bit.
inline constexpr std::int64_t kMaxStrBlockSize = INT32_MAX;

class TStrBlock : public IUnknown {
public:
    TStrBlock() = default;
    /// A block holding a copy of the bytes; empty when they are too many (see kMaxStrBlockSize).
    explicit TStrBlock(std::string_view bytes);

    /// The bytes, nullptr for an empty block. Not zero-terminated in general.
    const char* GetText() const { return Text.get(); }
    std::int32_t GetSize() const { return Size; }

    /// Copies min(count, size - pos) raw bytes from pos on and advances pos past them. pos is
    /// first clamped to 0..size and a negative count copies nothing; returns the bytes copied.
    std::int32_t ReadBytes(void* destination, std::int32_t count, std::int32_t& pos) const;

    /// Appends the bytes and a NUL (which ends a line, so each appended text reads back as one
    /// line); size grows by length + 1. False, and nothing appended, for a negative length or
    /// when the block would pass kMaxStrBlockSize.
    bool AppendText(const char* text, std::int32_t length);

private:
    std::unique_ptr<char[]> Text;
    std::int32_t Size = 0;
    std::int32_t Capacity = 0;
};

/// Where one line of a text lies: [Begin, End) is its text with leading blanks skipped, up to its
/// terminator (trailing spaces still there, not cut to any buffer); Next is where the following
/// line starts.
struct TLineSpan {
    std::int32_t Begin = 0;
    std::int32_t End = 0;
    std::int32_t Next = 0;
    bool Blank = false; ///< the line holds nothing but is not the end: it reads as one space
};

/// Finds the line of text[pos, stop) (the text holds at least stop bytes; 0 <= pos <= stop).
/// A line ends at CR, LF, NUL, Ctrl-Z (26) or stop; the terminator is stepped over, and an LF
/// right after it too unless the terminator was itself an LF (LF LF is two line ends). The end of the text or
/// a line that starts with Ctrl-Z gives an empty, non-blank span: no lines are left.
TLineSpan ScanLine(const char* text, std::int32_t pos, std::int32_t stop);

/// Reads the line at pos of text[0, stop) into destination (length bytes, length >= 1): at most
/// length - 1 characters, trailing spaces removed, a blank line as " ", the end as "". pos moves
/// to the next line. Returns destination.
char* ReadTextLine(const char* text, std::int32_t& pos, std::int32_t stop, char* destination,
                   std::int32_t length);

/// Recognises a text file from its bytes: the first line, as a reader reads it, must equal the
/// signature exactly (case-sensitive, the whole line). The block holds the bytes after that line
/// and its line end. Nothing when the signature does not match, the body is empty or the bytes
/// pass kMaxStrBlockSize.
TRef<TStrBlock> LoadStrBlockFromMemory(std::string_view bytes, std::string_view signature);

/// The same recognition for a file: reads only the first line's bytes when the signature does not
/// match. Nothing for a file that cannot be opened or read, that is not a regular file or that is
/// larger than kMaxStrBlockSize.
TRef<TStrBlock> LoadStrBlock(const std::string& fileName, std::string_view signature);

/// The whole of a text file that has no signature line (a pitch file): the same checks as
/// LoadStrBlock; nothing when it cannot be read. An empty file gives an empty block.
TRef<TStrBlock> LoadPlainText(const std::string& fileName);

/// LoadStrBlock over a file already open for reading (fd stays open): a read error, as any
/// other failure, gives nothing.
TRef<TStrBlock> LoadStrBlockFromFile(int fd, std::string_view signature);

} // namespace vk27
