// A host for the open dispatch that records what it is asked and accepts chosen steps.
#pragma once

#include "shell/OpenFile.h"
#include "text/StrDef.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vk27 {

/// Records every step it is asked for; takes a file in the steps named in Accepts (a step's name
/// for every file, or the step's name, a blank and the file's name for that file), and knows
/// preset lists by name from Lists (their text after the signature line).
class TFakeHost final : public EOpenHost {
public:
    std::set<std::string> Accepts;
    std::map<std::string, std::string> Lists;
    std::vector<std::string> Calls;
    std::vector<std::string> Messages;

    bool OpenWave(const std::string& name) override { return Step("OpenWave", name); }
    bool OpenWaveList(const std::string& name) override { return Step("OpenWaveList", name); }
    bool AddWave(const std::string& name) override { return Step("AddWave", name); }
    bool OpenHeader(const std::string& name) override { return Step("OpenHeader", name); }
    TRef<IStrIn> LoadPresetList(const std::string& name) override
    {
        Calls.push_back("LoadPresetList " + name);
        const auto found = Lists.find(name);
        if (found == Lists.end())
            return {};
        return OpenStrInFromMemory(std::string(kPresetListSignature) + "\r\n" + found->second,
                                   kPresetListSignature);
    }
    void PresetListApplied() override { Calls.push_back("PresetListApplied"); }
    bool OpenTaskList(const std::string& name) override { return Step("OpenTaskList", name); }
    void ShowMaximized() override { Calls.push_back("ShowMaximized"); }
    void PostNewSession() override { Calls.push_back("PostNewSession"); }
    void Message(const std::string& text, const std::string& caption, TMessageButtons buttons) override
    {
        Messages.push_back(text + "|" + caption +
                           (buttons == TMessageButtons::OkCancel ? "|OkCancel" : "|Ok"));
    }

private:
    bool Step(const char* step, const std::string& name)
    {
        Calls.push_back(std::string(step) + " " + name);
        return Accepts.count(step) != 0 || Accepts.count(std::string(step) + " " + name) != 0;
    }
};

inline std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : "; ") + item;
    return text;
}

} // namespace vk27
