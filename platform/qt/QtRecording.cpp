// Recorded drawings, the clipboard and the printer.
#include "platform/qt/QtAdapter.h"

namespace vk27 {

void TQtWindowAdapter::FillColumns(TWndHandle, std::int32_t, std::int32_t, const std::int32_t*,
                                   const std::int32_t*, std::int32_t, TColour)
{
}

TWndHandle TQtWindowAdapter::CreateRecording(std::int32_t, std::int32_t) { return {}; }

void TQtWindowAdapter::DestroyRecording(TWndHandle) {}

void TQtWindowAdapter::PlayRecording(TWndHandle, const TRect&, TWndHandle) {}

bool TQtWindowAdapter::SetClipboardText(std::string_view) { return false; }

bool TQtWindowAdapter::SetClipboardImage(TWndHandle) { return false; }

std::string TQtWindowAdapter::GetClipboardText() { return {}; }

TPrintPage TQtWindowAdapter::BeginPrint(std::string_view) { return {}; }

bool TQtWindowAdapter::EndPrint(TWndHandle) { return false; }

void TQtWindowAdapter::SetPrintFile(std::string_view) {}

} // namespace vk27
