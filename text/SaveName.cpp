#include "text/SaveName.h"

#include "text/PathName.h"

#include <filesystem>
#include <system_error>

namespace vk27 {

std::string MapName(const std::string& wave, const std::string& oldWave, const std::string& oldName,
                    const std::string& ext)
{
    if (wave.empty())
        return "VK27" + ext;
    if (oldName.empty())
        return WithExtension(wave, ext);
    const std::string waveDir = DirectoryOf(wave);
    const std::string oldWaveDir = DirectoryOf(oldWave);
    const std::string oldNameDir = DirectoryOf(oldName);
    const std::string oldExt = ExtensionOf(oldName);
    const std::string newFile = WithExtension(FileNameOf(wave), oldExt);
    // Linux names are case-sensitive: directories match only exactly.
    if (ToPlatformSeparators(waveDir) == ToPlatformSeparators(oldWaveDir))
        return oldNameDir + newFile;
    // A parallel tree: results kept in a folder named like the wave's folder, elsewhere, move
    // on to the folder named like the new wave's folder when it exists beside it.
    const std::string oldNameLast = LastComponentOf(oldNameDir);
    const std::string waveLast = LastComponentOf(waveDir);
    if (!oldNameLast.empty() && !waveLast.empty() && oldNameLast == LastComponentOf(oldWaveDir)) {
        std::string parent = oldNameDir;
        while (!parent.empty() && IsPathSeparator(parent.back()))
            parent.pop_back();
        parent = DirectoryOf(parent);
        const std::string sibling = parent + waveLast;
        std::error_code error;
        if (std::filesystem::is_directory(ToPlatformSeparators(sibling), error))
            return sibling + "/" + newFile;
    }
    return WithExtension(wave, oldExt);
}

std::string TAnalysisName::Derive(const std::string& wave) const
{
    const std::string source = wave.empty() ? std::string("VK27") : wave;
    std::string full = source;
    if (DirectoryOf(source).empty()) {
        if (LastComponentOf(CurrentDirectory()) == "Desktop")
            return StemOf(source) + Ext;
        // Taken in the current directory, it follows the same rules as any other wave.
        full = FullPathOf(source);
    }
    // The wave followed last is taken the same way, so that two bare names in one folder
    // count as the same directory.
    const std::string oldWave =
        DirectoryOf(WaveName).empty() && !IsDefault() ? FullPathOf(WaveName) : WaveName;
    return MapName(full, oldWave, Name, Ext);
}

void TAnalysisName::Follow(const std::string& wave)
{
    Name = Derive(wave);
    WaveName = wave;
}

} // namespace vk27
