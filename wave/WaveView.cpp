/*
 * Keeps the view's pointer in step with the objects that list it, on each switch and on
 * destruction.
 */
#include "wave/WaveView.h"

namespace vk27 {

bool TWaveView::Watch(IWaveObj* wave)
{
    if (Wave != nullptr)
        Wave->RemoveView(this);
    Wave = nullptr;
    if (wave == nullptr)
        return true;
    if (!wave->AddView(this, Flags))
        return false;
    // Set after acceptance, so the destructor never leaves an object that refused.
    Wave = wave;
    Attached(wave);
    return true;
}

TWaveView::~TWaveView()
{
    if (Wave != nullptr)
        Wave->RemoveView(this);
}

} // namespace vk27
