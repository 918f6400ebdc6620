/*
 * Loads a whole file as raw bytes and judges its size afterwards.
 */
#include "shell/cli/CliAlsa.h"

#include <fstream>
#include <iterator>

namespace vk27 {

namespace {

/// The largest configuration text read, bytes.
constexpr std::streamsize kMaxConfigBytes = 1 << 20;

} // namespace

bool ReadAlsaConfigText(const std::string& fileName, std::string& text)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Exactly 1048576 bytes still pass; for a larger file text is already filled when the answer
    // is false.
    return !in.bad() && static_cast<std::streamsize>(text.size()) <= kMaxConfigBytes;
}

} // namespace vk27
