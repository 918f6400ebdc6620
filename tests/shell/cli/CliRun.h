// A vk27-cli entry run on arguments with its output captured: what the command tests compare.
#pragma once

#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vk27::test {

struct TCliRun {
    int Code = 0;
    std::string Out;
    std::string Err;
};

/// RunCli, RunPlay or any subcommand's entry of this shape.
using TCliEntry = int (*)(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

inline TCliRun RunCaptured(TCliEntry entry, const std::vector<std::string>& args)
{
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    TCliRun run;
    run.Code = entry(views, out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

} // namespace vk27::test
