// The settings dialog of the pitch trace: the pitch file name with Browse, and the buttons that
// open, save, mark, zero and compute the trace.
#pragma once

#include "timedomain/ui/ViewDlg.h"

#include <cstdint>
#include <string>

namespace vk27 {

class TF0View;

class TF0Dlg : public TViewDlg {
public:
    static constexpr std::int32_t kNameId = 201;
    static constexpr std::int32_t kBrowseId = 202;
    static constexpr std::int32_t kOpenId = 203;
    static constexpr std::int32_t kSavePitchId = 204;
    static constexpr std::int32_t kMarkId = 205;
    static constexpr std::int32_t kZeroId = 206;
    static constexpr std::int32_t kComputeId = 207;

    TF0Dlg(TF0View& view, IMultiCh* set, bool modal, bool bound);

    bool CreateControls() override;
    /// A name whose directory does not exist is refused ("Pitch trace selection"); otherwise
    /// the window takes the name.
    bool OkPressed() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;
    /// The pitch file name as it was and, when a button changed the trace, the trace loaded or
    /// computed again as it was; then the common settings.
    void CancelPressed() override;

protected:
    ~TF0Dlg() = default;

    std::int32_t ExtraHeight() override;
    void CreateExtraControls(std::int32_t top) override;
    std::string CloseText() override { return "Close pitch"; }

private:
    std::string Name() const;
    /// An edited trace is replaced only when the user agrees; false when not.
    bool MayOverwrite(const std::string& caption);
    void Browse();
    void OpenTrace();
    void SaveTrace();
    void ComputeTrace();

    TF0View& Pitch;
    TWndHandle NameField;
    std::string OpenedName;
    bool OpenedLoaded = false; ///< the trace came from the pitch file when the dialog opened
    bool TraceChanged = false; ///< a button changed the trace
};

} // namespace vk27
