// Writing the calibration back into the preset list it came from, every other line kept.
#pragma once

#include "acquisition/PreDef.h"
#include "text/StrBlock.h"
#include "text/StrDef.h"

#include <functional>
#include <string>
#include <string_view>

namespace vk27 {

inline constexpr const char* kCalibrateCaption = "Calibrate";
inline constexpr const char* kPresetListSignature = "VK27PresetList";

enum class TCalSaveStatus {
    Saved,
    NotPresetList, ///< the file cannot be read as a preset list
    NoCalSection,  ///< the list has no `preset:cal` section: nothing was saved
    WriteFailed,   ///< the new list could not be written; the file is as it was
};

/// Where the new text of the list goes (CreateStrOut, or a test's writer).
using TOpenStrOut = std::function<TRef<IStrOut>(const std::string& fileName, std::string_view signature)>;

/// Writes body (a preset list after its signature line) to out with cal's entries in place of
/// those of the first `preset:cal` section. Every other line, the section's head and end lines
/// included, is copied byte for byte whatever its length; lines end with CR LF. NoCalSection
/// writes nothing; WriteFailed when a line did not reach out (out is not closed).
[[nodiscard]] TCalSaveStatus RewriteCalSection(ICalPreset& cal, std::string_view body, IStrOut& out);

/// Rewrites the preset list file with cal's entries. The whole list is read first and the new
/// text replaces it only once complete (CreateStrOut), so on any failure the file stays byte
/// for byte as it was. A list without the section is not touched.
[[nodiscard]] TCalSaveStatus SaveCalPreset(ICalPreset* cal, const std::string& fileName,
                                           const TOpenStrOut& open = CreateStrOut);

/// The user's text for a failed save (shown under kCalibrateCaption); empty for Saved.
std::string CalSaveMessage(TCalSaveStatus status, const std::string& fileName);

} // namespace vk27
