// Files that take the place of others only once they are complete. Each is written where no
// name shows it (an unnamed file where the file system has them, else a hidden temporary beside
// its target), and a set of them is put in place together, so that a reader finds either the
// whole old set or the whole new one. A save into a symbolic link writes the file it names.
//
// Putting a set in place names each file under a hidden temporary name and then renames it over
// its target. A journal beside the first target lists them all while this goes on. A process
// killed while naming leaves the old set and the journal, by which the temporaries are removed; one
// killed between two renames leaves the journal, by which the renames that remain are carried out
// (the new set becomes whole). Either happens at the next save into that folder or the next open
// of the first file. Hidden temporaries of processes that no longer run (a single file killed
// between naming and renaming, or a file system without unnamed files) are removed at the next
// save into their folder.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vk27 {

class TReplacingFile {
public:
    TReplacingFile() = default;
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;
    /// A file never put in place leaves its target as it was.
    ~TReplacingFile() { Abandon(); }

    /// Creates the file that will replace target, or the file target links to. False, with the
    /// reason in Why, when it cannot be created, or when target is a folder, a device, a FIFO or a
    /// socket: a new file in its place would remove it.
    [[nodiscard]] bool Open(const std::string& target);
    /// Drops the file; the target stays as it was.
    void Abandon();

    int Fd() const { return Descriptor; }
    bool IsOpen() const { return Descriptor >= 0; }
    /// The file that will be replaced: the target, with its symbolic links followed.
    const std::string& Target() const { return Resolved; }
    /// Why the last step failed, in a few words ("No space left on device").
    const std::string& Why() const { return Reason; }
    /// Records the reason of a failed step (from errno, or in words) unless one is recorded.
    void Failed(int error);
    void Failed(const std::string& why);

private:
    friend bool ReplaceFiles(std::span<TReplacingFile* const> files, std::string& why);
    bool Name(const std::string& name);

    int Descriptor = -1;
    std::string Resolved;
    std::string TempName; ///< empty while the file has no name
    std::string Reason;
};

/// Closes every file and puts each in place of its target, all of them or, when one cannot be
/// made ready, none. False with the reason in why (files then abandoned).
[[nodiscard]] bool ReplaceFiles(std::span<TReplacingFile* const> files, std::string& why);

/// "not a regular file (a device)", "(a folder)", "(a FIFO)", "(a socket)": why a name whose file
/// is of that mode (st_mode) cannot be read as a file or take a new one in its place.
[[nodiscard]] std::string NotRegularReason(unsigned mode);

/// Writes all of bytes to fd, again after an interruption. False on an error, which errno names
/// (ENOSPC when the device took nothing).
[[nodiscard]] bool WriteWhole(int fd, std::string_view bytes);

/// Carries out what a killed save into folder left undone: the renames of its journal, and the
/// removal of its hidden temporaries. Files of processes still running are left alone.
void FinishInterruptedSaves(const std::string& folder);

/// The same for the one journal a save whose first file is first may have left.
void FinishInterruptedSaveOf(const std::string& first);

} // namespace vk27
