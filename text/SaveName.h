// Analysis file names that follow their wave: when the user moves to another wave, the analysis
// file moves with it, keeping the extension and the directory arrangement in use.
#pragma once

#include <string>

namespace vk27 {

/// The analysis name for wave given the previous wave, the name in use and the extension of
/// a first derivation (with its dot). Case is kept: names are opened and created as derived.
[[nodiscard]] std::string MapName(const std::string& wave, const std::string& oldWave,
                                  const std::string& oldName, const std::string& ext);

class TAnalysisName {
public:
    /// ext: the analysis file's extension with its dot, for the first derivation.
    explicit TAnalysisName(std::string ext) : Ext(std::move(ext)) {}

    void SetName(std::string name) { Name = std::move(name); }
    [[nodiscard]] const std::string& GetName() const { return Name; }
    [[nodiscard]] const std::string& GetWaveName() const { return WaveName; }

    /// The name wave would get; changes nothing. A wave without directory is taken in the
    /// current directory, except when that directory is named "Desktop" (then the plain base
    /// name + ext, relative).
    [[nodiscard]] std::string Derive(const std::string& wave) const;
    /// Derive(wave) differs from the name in use (bytes).
    [[nodiscard]] bool Differs(const std::string& wave) const { return Derive(wave) != Name; }
    /// No wave has been followed yet.
    [[nodiscard]] bool IsDefault() const { return WaveName.empty() || WaveName == "VK27"; }
    /// The name in use becomes Derive(wave), and wave the wave it follows.
    void Follow(const std::string& wave);

private:
    std::string Ext;
    std::string WaveName = "VK27";
    std::string Name;
};

} // namespace vk27
