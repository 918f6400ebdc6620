#include "wavefile/WFileLst.h"

#include "text/Numbers.h"
#include "text/PathName.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vk27 {

namespace {

constexpr std::string_view kSignature = "VK27WaveList";

// The cast keeps bytes from 0x80 up, as in UTF-8 names, from turning negative where char is signed
// and being trimmed as control characters.
bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes one number off the front of text, so that repeated calls read successive fields: "
// 1.5\t+20\ta.wav" gives 1.5, then 20, and leaves "\ta.wav". On failure text may already have lost
// its leading blanks.
bool ReadNumber(std::string_view& text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan" as numbers; they are refused here.
    if (error != std::errc() || !std::isfinite(value))
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// The next line (without CR LF) of text from pos; false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line)
{
    if (pos >= text.size())
        return false;
    std::size_t end = text.find('\n', pos);
    // A last line without a line feed still counts; pos then ends up one past the size, which the
    // test at the top takes as the end.
    if (end == std::string_view::npos)
        end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    pos = end + 1;
    return true;
}

bool ReadFileBytes(const std::string& name, std::int64_t limit, std::string& bytes)
{
    // Only regular files: opening a FIFO would wait for a writer, and a device might never end.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    std::FILE* file = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (static_cast<std::int64_t>(bytes.size() + got) > limit) {
            ok = false;
            break;
        }
        bytes.append(chunk, got);
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

// Changes ASCII letters only, so the order of names does not depend on the locale.
unsigned char UpperByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Names in upper case first, then by their bytes: names equal ignoring case still have an
// order, so each of them is reachable.
int CompareNoCaseThenBytes(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = UpperByte(a[i]), y = UpperByte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Reached only for names equal ignoring case: "A.wav" comes before "a.wav", as 0x41 is below
    // 0x61. Zero therefore means identical bytes.
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// Ordinary files only (links followed); the entry's type is used when the file system gives it.
bool IsRegularFile(const std::string& dir, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    // A link, or an entry whose type the file system does not report, needs the stat below; other
    // types are turned away without one.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat info {};
    const std::string path = dir + "/" + entry.d_name;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Samples from a time, limited to 0..count so that no time converts out of range.
std::int32_t SampleOf(double timeMs, double periodMs, std::int32_t count)
{
    const double index = std::nearbyint(timeMs / periodMs);
    // Written as a negation so that NaN gives 0 too. Both limits are tested on the double, before
    // the cast, because converting a value out of range is undefined.
    if (!(index > 0.0))
        return 0;
    if (index >= static_cast<double>(count))
        return count;
    return static_cast<std::int32_t>(index);
}

} // namespace

bool ParseWaveList(std::string_view bytes, std::vector<TWaveListEntry>& entries)
{
    entries.clear();
    std::size_t pos = 0;
    std::string_view line;
    // The comparison is exact: a trailing blank after the signature is enough to refuse the list.
    // entries is empty then.
    if (!NextLine(bytes, pos, line) || line != kSignature)
        return false;
    while (NextLine(bytes, pos, line)) {
        TWaveListEntry entry;
        // Each successful read shortens line, so what is left after two numbers is the name, inner
        // blanks included.
        if (!ReadNumber(line, entry.T1) || !ReadNumber(line, entry.T2))
            continue;
        const std::string_view name = Trim(line);
        if (name.empty())
            continue;
        entry.Name = ToPlatformSeparators(name);
        entries.push_back(std::move(entry));
    }
    return !entries.empty();
}

std::string FormatIndexLine(double t1Ms, double t2Ms, const std::string& name)
{
    return FormatReal(t1Ms, 10, 3) + "\t" + FormatReal(t2Ms, 10, 3) + "\t" + name + "\r\n";
}

// Finds both neighbours in one pass without sorting. fileName itself need not exist, since only
// its name is compared. It must not be the same string as prevName or nextName, which are cleared
// before it is read.
void FindDirectoryNeighbours(const std::string& fileName, std::string& prevName, std::string& nextName)
{
    prevName.clear();
    nextName.clear();
    if (fileName.empty())
        return;
    // dir goes in front of the results as it is, while scanDir is the form that is opened. For a
    // bare name dir is empty, so "." is scanned and the results stay bare.
    const std::string dir = DirectoryOf(fileName);
    const std::string scanDir = dir.empty() ? std::string(".") : ToPlatformSeparators(dir);
    const std::string ext = ExtensionOf(fileName);
    const std::string own = FileNameOf(fileName);
    DIR* stream = ::opendir(scanDir.c_str());
    if (stream == nullptr)
        return;
    // Read without an allocation per entry: a directory of recordings holds thousands.
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view found(entry->d_name);
        // With an empty ext every name passes the suffix test, and the size comparison then keeps
        // only names whose extension is empty too.
        if (found.size() < ext.size() || !EqualNoCase(found.substr(found.size() - ext.size()), ext) ||
            ExtensionOf(found).size() != ext.size())
            continue;
        const int order = CompareNoCaseThenBytes(found, own);
        if (order == 0)
            continue;
        // Skips a name that is no nearer than the best so far. For own name c.wav, finding a.wav
        // and then b.wav moves prevName to b.wav, and a later a.wav would be passed over.
        if (order < 0 ? (!prevName.empty() && CompareNoCaseThenBytes(found, prevName) <= 0)
                      : (!nextName.empty() && CompareNoCaseThenBytes(found, nextName) >= 0))
            continue;
        // Tested last, so that a stat is spent only on a name that would become a neighbour.
        if (!IsRegularFile(scanDir, *entry))
            continue;
        (order < 0 ? prevName : nextName).assign(found);
    }
    ::closedir(stream);
    // The directory is added only after the scan, because the comparisons above work on bare
    // names.
    if (!prevName.empty())
        prevName.insert(0, dir);
    if (!nextName.empty())
        nextName.insert(0, dir);
}

// Cuts text to length - 1 bytes and always ends it with a zero, so a length of 1 gives an empty
// string. The cut goes by bytes and may split a multibyte character.
void TWaveFileList::CopyOut(const std::string& text, char* buffer, std::int32_t length)
{
    if (buffer == nullptr || length <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
}

bool TWaveFileList::Open(IMultiWaveObj* channels, const std::string& name)
{
    return Reader && channels != nullptr && !name.empty() &&
           Reader->OpenWaveByName(channels, name.c_str()) > 0;
}

bool TWaveFileList::LoadList(IMultiWaveObj* channels, const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return false;
    std::string bytes;
    if (!ReadFileBytes(fileName, kMaxListBytes, bytes))
        return false;
    return LoadListBytes(channels, bytes, fileName);
}

// Works on a local vector and takes it over only once the first entry's wave is open, so a bad
// list or a missing first file leaves the present walk as it was.
bool TWaveFileList::LoadListBytes(IMultiWaveObj* channels, std::string_view bytes,
                                  const std::string& fileName)
{
    std::vector<TWaveListEntry> entries;
    if (!ParseWaveList(bytes, entries) || !Open(channels, entries.front().Name))
        return false;
    Entries = std::move(entries);
    ListName = fileName;
    // Must follow the assignment of Entries, from which MoveTo takes the names.
    MoveTo(1);
    ApplyEntryTimes(channels);
    return true;
}

// Indices outside the list give empty names, which is how the steps recognise the ends: at index 1
// of 3, PrevName is empty and NextName is entry 2.
void TWaveFileList::MoveTo(std::int32_t index)
{
    CurrentIndex = index;
    const auto nameAt = [this](std::int32_t i) {
        return i >= 1 && i <= Size() ? Entries[static_cast<std::size_t>(i - 1)].Name : std::string();
    };
    PrevName = nameAt(index - 1);
    CurrentName = nameAt(index);
    NextName = nameAt(index + 1);
}

void TWaveFileList::SetCurrent(const char* name)
{
    Entries.clear();
    CurrentIndex = 0;
    ListName.clear();
    CurrentName = name == nullptr ? std::string() : std::string(name);
    FindDirectoryNeighbours(CurrentName, PrevName, NextName);
}

bool TWaveFileList::StepNext(IMultiWaveObj* channels)
{
    if (NextName.empty() || !Open(channels, NextName))
        return false;
    if (Entries.empty()) {
        CurrentName = NextName;
        // The directory is scanned anew at each step, so files added or removed meanwhile are
        // taken into account.
        FindDirectoryNeighbours(CurrentName, PrevName, NextName);
        return true;
    }
    if (CurrentIndex < Size())
        MoveTo(CurrentIndex + 1);
    ApplyEntryTimes(channels);
    return true;
}

bool TWaveFileList::StepPrev(IMultiWaveObj* channels)
{
    if (PrevName.empty() || !Open(channels, PrevName))
        return false;
    if (Entries.empty()) {
        CurrentName = PrevName;
        FindDirectoryNeighbours(CurrentName, PrevName, NextName);
        return true;
    }
    if (CurrentIndex > 1)
        MoveTo(CurrentIndex - 1);
    ApplyEntryTimes(channels);
    return true;
}

void TWaveFileList::SkipNext()
{
    if (!Entries.empty() || NextName.empty()) {
        NextName.clear();
        return;
    }
    std::string before;
    // A copy is needed because NextName is also an output, cleared before the search begins.
    const std::string failed = NextName;
    FindDirectoryNeighbours(failed, before, NextName);
}

void TWaveFileList::SkipPrev()
{
    if (!Entries.empty() || PrevName.empty()) {
        PrevName.clear();
        return;
    }
    // Receives the neighbour on the other side and is dropped, so NextName keeps its value.
    std::string after;
    const std::string failed = PrevName;
    FindDirectoryNeighbours(failed, PrevName, after);
}

void TWaveFileList::ApplyEntryTimes(IMultiWaveObj* channels)
{
    if (channels == nullptr || CurrentIndex < 1 || CurrentIndex > Size())
        return;
    IWaveObj* wave = channels->GetChannel(1);
    if (wave == nullptr)
        return;
    const double periodMs = wave->GetSamplePeriod();
    // A channel without a sample period has no time axis to place the interval on.
    if (!(periodMs > 0.0) || !std::isfinite(periodMs))
        return;
    const TWaveListEntry& entry = Entries[static_cast<std::size_t>(CurrentIndex - 1)];
    const std::int32_t count = wave->GetCount();
    const std::int32_t first = SampleOf(entry.T1, periodMs, count);
    // With a period of 0.1 ms and 10000 samples, T1 = 100 and T2 = 250 give samples 1000 to 2500;
    // T2 = 0 gives 1000 to 10000.
    const std::int32_t last = entry.T2 > 0.0 ? SampleOf(entry.T2, periodMs, count) : count;
    // An interval that is empty, reversed or beyond the end of the wave leaves the view unchanged.
    if (first < last)
        wave->SetView(first, last, first, last);
}

bool TWaveFileList::AddIndex(const char* listFile, IMultiWaveObj* channels)
{
    if (CurrentName.empty() || listFile == nullptr || *listFile == '\0')
        return false;
    // Without a wave both times stay 0, which a list reads as the whole recording. Cursors are
    // sample numbers, hence the product with the period.
    double t1Ms = 0.0, t2Ms = 0.0;
    if (IWaveObj* wave = channels == nullptr ? nullptr : channels->GetChannel(1)) {
        const double periodMs = wave->GetSamplePeriod();
        t1Ms = wave->GetCursor1() * periodMs;
        t2Ms = wave->GetCursor2() * periodMs;
    }
    std::error_code error;
    const bool exists = std::filesystem::exists(listFile, error);
    std::FILE* file = std::fopen(listFile, exists ? "ab" : "wb");
    if (file == nullptr)
        return false;
    std::string text;
    if (!exists) {
        text = kSignature;
        text += "\r\n";
    }
    text += FormatIndexLine(t1Ms, t2Ms, FullPathOf(CurrentName));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that it runs even after a failed write; it also reports errors that
    // appear only when the buffered bytes go out.
    return std::fclose(file) == 0 && written;
}

// Without a list the name lies in the current file's directory, so waves there share it: base F0
// gives F0.dat. With a list it derives from the list's name, where the base VK27 adds no part of
// its own.
std::string TWaveFileList::AnalysisName(const std::string& base) const
{
    if (Entries.empty())
        return DirectoryOf(CurrentName) + base + ".dat";
    return WithExtension(ListName, base == "VK27" ? std::string(".dat") : "." + base + ".dat");
}

void TWaveFileList::GetAnalysisName(const char* base, char* buffer, std::int32_t length)
{
    CopyOut(AnalysisName(base == nullptr ? std::string("VK27") : std::string(base)), buffer, length);
}

std::string TWaveFileList::Title() const
{
    if (Entries.empty())
        return CurrentName;
    std::string title = "<";
    title += FileNameOf(ListName);
    title += "> ";
    title += CurrentName;
    return title;
}

void TWaveFileList::GetTitle(char* buffer, std::int32_t length)
{
    CopyOut(Title(), buffer, length);
}

// Recent is kept: the remembered list names outlive the current walk.
void TWaveFileList::Clear()
{
    Entries.clear();
    CurrentIndex = 0;
    ListName.clear();
    PrevName.clear();
    CurrentName.clear();
    NextName.clear();
}

// Not a plain query: the first call with nothing remembered adds the default name. GetRecent does
// not, so call this before it.
std::int32_t TWaveFileList::RecentCount()
{
    if (Recent.empty() && !CurrentName.empty())
        Recent.push_back(DirectoryOf(CurrentName) + "VK27.lst");
    return static_cast<std::int32_t>(Recent.size());
}

std::string TWaveFileList::GetRecent(std::int32_t i) const
{
    return i >= 1 && i <= static_cast<std::int32_t>(Recent.size()) ? Recent[static_cast<std::size_t>(i - 1)]
                                                                   : std::string();
}

void TWaveFileList::AddRecent(const std::string& name)
{
    if (name.empty())
        return;
    // Removing before inserting moves a known name to the front in its new spelling and keeps it
    // from using up two places.
    std::erase_if(Recent, [&name](const std::string& old) { return EqualNoCase(old, name); });
    Recent.insert(Recent.begin(), name);
    if (Recent.size() > static_cast<std::size_t>(kMaxRecent))
        Recent.resize(kMaxRecent);
}

void TWaveFileList::RemoveRecent(std::int32_t i)
{
    if (i >= 1 && i <= static_cast<std::int32_t>(Recent.size()))
        Recent.erase(Recent.begin() + (i - 1));
}

} // namespace vk27
