/*
 * Collects read failures as lines of text and shows them together in one message, from a callback
 * posted to the window.
 */
#include "shell/ReadFailureBox.h"

#include "text/Numbers.h"
#include "ui/framework/GenDef.h"

namespace vk27 {

TReadFailureBox::TReadFailureBox(TGenWnd& window)
    : Window(window), Show([this](TInvokeTimer&) {
          std::string text;
          for (const std::string& line : Pending)
              text += (text.empty() ? "" : "\n") + line;
          // Emptied before the box is shown, so that a failure arriving while it is open finds no
          // pending lines and posts Show again.
          Pending.clear();
          TaskMessage(text, "Open", MB_OK);
      })
{
    DefaultWaveReadEnv().Failures = this;
}

TReadFailureBox::~TReadFailureBox()
{
    if (DefaultWaveReadEnv().Failures == this)
        DefaultWaveReadEnv().Failures = nullptr;
}

void TReadFailureBox::ReadFailed(const std::string& fileName, std::int32_t channel, std::int32_t readSamples)
{
    if (Pending.empty())
        Window.PostInvoke(Show);
    Pending.push_back("Unable to read " + fileName + " past sample " + FormatInt(readSamples) +
                      " of channel " + FormatInt(channel) + ": the rest is shown as zeros");
}

} // namespace vk27
