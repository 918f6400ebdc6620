// A full disk for the tests of failed writes: while it lives, no file of this process may grow
// past a size, and a write beyond it fails (the signal that would end the process is ignored).
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vk27 {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) : Previous(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit small = Saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, Previous);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit Saved{};
    void (*Previous)(int);
};

} // namespace vk27
