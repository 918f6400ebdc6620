// Drawing shared by the framework's own controls: raised and sunken frames and arrows.
#pragma once

#include "platform/WindowAdapter.h"
#include "ui/framework/GenDef.h"

#include <cstdint>

namespace vk27 {

/// A raised frame, or a sunken one while pushed, over rect of surface, filled with face.
void DrawFrame(IWindowAdapter& adapter, TWndHandle surface, const TRect& rect, bool pushed, TColour face);
/// Destroys a control's off-screen picture, when it has one, and forgets it.
void DestroyPicture(TWndHandle& picture);

enum class TArrowDirection { Up, Down, Left, Right };

/// A filled triangle pointing in direction, centred in rect.
void DrawArrow(IWindowAdapter& adapter, TWndHandle surface, const TRect& rect, TArrowDirection direction);

} // namespace vk27
