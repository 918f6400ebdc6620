#include "shell/cli/CliConvert.h"

#include "text/Numbers.h"
#include "wave/MultiCh.h"
#include "wavefile/WaveFileReader.h"

#include <ostream>
#include <string>

namespace vk27 {
namespace {

constexpr std::string_view kUsage = "usage: vk27-cli convert IN OUT --format N   (N: 0 own, 1 compressed, "
                                    "2 RIFF, 3 SPHERE, 4 headerless)\n";

} // namespace

int RunConvert(std::span<const std::string_view> args, std::ostream&, std::ostream& err,
               const TWaveReadEnv& env)
{
    std::string names[2];
    std::size_t named = 0;
    std::int32_t format = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format") {
            if (i + 1 >= args.size() || !ParseInt(args[i + 1], format) || format < 0 || format > 4) {
                err << "vk27-cli convert: --format needs a number from 0 to 4\n";
                return 2;
            }
            ++i;
            continue;
        }
        if (named == 2 || args[i].empty()) {
            err << kUsage;
            return 2;
        }
        names[named++] = args[i];
    }
    if (named != 2 || format < 0) {
        err << kUsage;
        return 2;
    }
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(env);
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    if (!set->OpenWave(names[0].c_str()) || set->GetChannelCount() < 1) {
        err << "vk27-cli convert: " << names[0] << ": not a sound file\n";
        return 1;
    }
    if (!set->SaveWave(names[1].c_str(), format)) {
        err << "vk27-cli convert: Unable to write " << names[1] << ": " << reader->GetSaveFailure() << '\n';
        return 1;
    }
    return 0;
}

int RunConvert(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunConvert(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
