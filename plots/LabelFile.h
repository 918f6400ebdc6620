// Label files (".lbl"): one label a line, its start and end in milliseconds and its text; and the
// label store of a wave, which reads its file a few lines at a time and adds each new label to
// it at once.
#pragma once

#include "text/SaveName.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// The longest label text the dialog takes, in characters.
inline constexpr std::int32_t kMaxLabelChars = 47;

/// One line of a label file as read: times in milliseconds. Read is false for a line whose
/// numbers could not be read (its times are then 0).
struct TLabelLine {
    double StartMs = 0.0;
    double EndMs = 0.0;
    std::string Text;
    bool Read = true;
};

/// The line of a label: start in 10 characters and end in 9, each with 3 decimals, a tab after
/// each, then the text (no line end).
[[nodiscard]] std::string FormatLabelLine(double startMs, double endMs, std::string_view text);

/// Reads a line (without its line end): two reals, leading blanks allowed, then exactly one
/// character is skipped and the rest of the line is the text, as it stands.
[[nodiscard]] TLabelLine ParseLabelLine(std::string_view line);

/// Characters of UTF-8 text; a byte that starts no valid sequence counts as one.
[[nodiscard]] std::int32_t CountChars(std::string_view text);
/// The first count characters of UTF-8 text (all of it when it is shorter).
[[nodiscard]] std::string_view FirstChars(std::string_view text, std::int32_t count);
/// Whether a label line can hold the character c: not one that ends a line (CR, LF, NUL,
/// Ctrl-Z) nor another control character but the tab.
[[nodiscard]] bool FitsLabelLine(unsigned char c);
/// The text without the characters a label line cannot hold.
[[nodiscard]] std::string CleanLabelText(std::string_view text);

/// A text file read line by line through a buffer of 4096 bytes. Lines end at CR LF, LF or CR;
/// a last line without a line end is a line too.
class TLineFile {
public:
    static constexpr std::size_t kBufferSize = 4096;

    /// What Open found.
    enum class TOpened { Open, Missing, Empty, Failed };

    TLineFile() = default;
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;
    ~TLineFile() { Close(); }

    /// Opens name read-only; Open only for a regular file that holds something.
    TOpened Open(const std::string& name);
    /// The next line without its line end; false at the end of the file or after a read error.
    bool ReadLine(std::string& line);
    void Close();
    bool IsOpen() const { return File != nullptr; }
    /// A read failed: what was read is not the whole file.
    bool Failed() const { return ReadError; }

private:
    bool Fill();

    std::FILE* File = nullptr;
    std::unique_ptr<char[]> Buffer;
    std::size_t Pos = 0;
    std::size_t Size = 0;
    bool SkipLineFeed = false;
    bool ReadError = false;
};

/// Reads every line of a label file: false, with nothing in lines, when it cannot be opened or
/// read through (a missing or empty file gives true and no lines).
bool ReadLabelFile(const std::string& name, std::vector<TLabelLine>& lines);

/// The labels of one wave and the file they live in. Times are sample indexes of the plot's
/// time base; the file holds milliseconds.
class TLabelStore {
public:
    static constexpr std::int32_t kFirstCapacity = 128;
    static constexpr std::int32_t kCapacityStep = 64;

    struct TLabel {
        std::int32_t Start = 0;
        std::int32_t End = 0;
        std::string Text;
        /// The line as the file holds it: written back unchanged.
        std::string Line;
    };

    TLabelStore() : Name(".lbl") {}

    /// Milliseconds per sample of the plot (0: no wave; times then map to sample 0).
    void SetTimeStep(double ms) { TimeStep = ms; }
    double GetTimeStep() const { return TimeStep; }

    /// The file name's rule: it follows the wave.
    TAnalysisName& GetAnalysisName() { return Name; }
    const std::string& GetFileName() const { return Name.GetName(); }

    /// A new wave: the pending marks and the labels go, and the file named for wave (unless a
    /// name was chosen) is opened.
    void AttachWave(const std::string& wave);
    /// A name the user chose, its case kept; the file is read again.
    void SetLabelFile(const std::string& name);
    /// Closes any reading, then opens the file: one that holds something is read by ReadMore
    /// into an empty store. A missing or empty file is written from the labels in memory when
    /// there are any; one that could not be opened otherwise is left alone.
    void OpenLabels();
    /// One step of reading: the store grows by kCapacityStep when full, then lines are read up
    /// to the capacity or the end of the file, where the file is closed. The number of labels
    /// added.
    std::int32_t ReadMore();
    bool IsReading() const { return File.IsOpen(); }
    /// Reads the rest of the file.
    void ReadAll();

    /// Reads the rest of the file, then writes every label and the new one after them into a
    /// new file that replaces the old one only once complete. False, and the new label not kept,
    /// when the file cannot be written or could not be read through (it would lose labels).
    bool AppendLabel(std::string_view text, std::int32_t start, std::int32_t end);
    /// Appends the label of the pending marks (each, when not fixed, the cursor) with the
    /// pending text; on success the marks are released and the text cleared.
    bool MarkLabel(std::int32_t initialCursor, std::int32_t finalCursor);

    std::int32_t GetCount() const { return static_cast<std::int32_t>(Labels.size()); }
    std::int32_t GetCapacity() const { return Capacity; }
    /// Label i (1..count); an empty label outside.
    const TLabel& GetLabel(std::int32_t i) const;

    // The marks fixed in the "Mark label" dialog (-1: not fixed) and the text last entered.
    std::int32_t PendingStart = -1;
    std::int32_t PendingEnd = -1;
    std::string PendingText;

private:
    std::int32_t ToSample(double ms) const;
    bool WriteFile(const std::vector<TLabel>& labels) const;
    TLabel MakeLabel(std::string line) const;

    TAnalysisName Name;
    double TimeStep = 0.0;
    TLineFile File;
    bool Unreadable = false; ///< the file could not be opened or read through
    std::vector<TLabel> Labels;
    std::int32_t Capacity = 0;
};

} // namespace vk27
