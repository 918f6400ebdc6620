// The measurement sequence over a corpus of 1,000 short files (0.1 s of a tone at 16 kHz, RIFF
// WAVE, one channel, statistics readout): waves per second in this process, through vk27-cli in
// one process and in 4 shards side by side (each shard a process on a core of its own), and
// `sox --i` over the same files (one process, one core) as the well-known tool beside it.
//   build/release/bench/shell/shell_bench
#include "shell/cli/CliMeasure.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vk27 {
namespace {

constexpr int kWaves = 1000;
constexpr int kRateHz = 16000;
constexpr int kSamples = kRateHz / 10;

void PutLe(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string ToneWave(double hz)
{
    std::string bytes = "RIFF";
    PutLe(bytes, 36 + 2 * kSamples, 4);
    bytes += "WAVEfmt ";
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, 1, 2);
    PutLe(bytes, kRateHz, 4);
    PutLe(bytes, 2 * kRateHz, 4);
    PutLe(bytes, 2, 2);
    PutLe(bytes, 16, 2);
    bytes += "data";
    PutLe(bytes, 2 * kSamples, 4);
    for (int i = 0; i < kSamples; ++i) {
        const double value = 12000.0 * std::sin(2.0 * M_PI * hz * i / kRateHz);
        PutLe(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
    return bytes;
}

/// The corpus, made once: the folder, its files and a preset list with a stats view.
struct TCorpus {
    std::filesystem::path Dir;
    std::vector<std::string> Files;
    std::string Preset;

    TCorpus()
    {
        char pattern[] = "/tmp/vk27-measure-bench-XXXXXX";
        Dir = ::mkdtemp(pattern);
        for (int i = 0; i < kWaves; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "t%04d.wav", i);
            Files.push_back((Dir / name).string());
            std::ofstream(Files.back(), std::ios::binary) << ToneWave(100.0 + i);
        }
        Preset = (Dir / "stats.pre").string();
        std::ofstream(Preset, std::ios::binary)
            << "VK27PresetList\r\npreset:view=stats\r\nwave_plot:CHname=\r\n"
               "readout=stats\r\nend_wave_plot\r\nend_preset\r\n";
    }
    ~TCorpus() { std::filesystem::remove_all(Dir); }
};

TCorpus& Corpus()
{
    static TCorpus corpus;
    return corpus;
}

/// Starts argv (searched in PATH); the process id, or -1.
pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool WaitAll(const std::vector<pid_t>& pids)
{
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             ok;
    }
    return ok;
}

void BM_MeasureInProcess(benchmark::State& state)
{
    TCorpus& corpus = Corpus();
    const std::string out = (corpus.Dir / "in_process.dat").string();
    const std::vector<std::string> args = {corpus.Dir.string(), "--preset", corpus.Preset, "--out", out};
    const std::vector<std::string_view> views(args.begin(), args.end());
    for (auto _ : state) {
        std::filesystem::remove(out);
        std::ostringstream sink;
        if (RunMeasure(views, sink, sink) != 0)
            state.SkipWithError("measure failed");
    }
    state.SetItemsProcessed(state.iterations() * kWaves);
}
BENCHMARK(BM_MeasureInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

/// vk27-cli measure in range(0) shards, shard i pinned to core i.
void BM_MeasureShards(benchmark::State& state)
{
    TCorpus& corpus = Corpus();
    const auto shards = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<pid_t> pids;
        for (int i = 0; i < shards; ++i) {
            const std::string out = (corpus.Dir / ("part" + std::to_string(i) + ".dat")).string();
            std::filesystem::remove(out);
            pids.push_back(Spawn({"taskset", "-c", std::to_string(i), VK27_CLI, "measure",
                                  corpus.Dir.string(), "--preset", corpus.Preset, "--out", out, "--index",
                                  "--shard", std::to_string(i) + "/" + std::to_string(shards)}));
        }
        if (!WaitAll(pids))
            state.SkipWithError("vk27-cli measure failed");
    }
    state.SetItemsProcessed(state.iterations() * kWaves);
}
BENCHMARK(BM_MeasureShards)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

/// sox --i over the same files, one process on core 0.
void BM_SoxInfo(benchmark::State& state)
{
    TCorpus& corpus = Corpus();
    std::vector<std::string> args = {"taskset", "-c", "0", "sox", "--i"};
    args.insert(args.end(), corpus.Files.begin(), corpus.Files.end());
    for (auto _ : state)
        if (!WaitAll({Spawn(args)}))
            state.SkipWithError("sox --i failed (is sox installed?)");
    state.SetItemsProcessed(state.iterations() * kWaves);
}
BENCHMARK(BM_SoxInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vk27
