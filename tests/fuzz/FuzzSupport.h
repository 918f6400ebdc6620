// What the fuzz targets share: a check that stops the run where libFuzzer sees it, and an
// opener that answers every name with the same bytes (so that linked files, templates and
// scripts all read the input).
#pragma once

#include "wavefile/ByteStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk27::fuzz {

/// Traps when condition fails: libFuzzer reports the input.
inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

/// Any name opens the same bytes.
class TEveryName final : public EStreamOpener {
public:
    explicit TEveryName(std::shared_ptr<const std::string> bytes) : Bytes(std::move(bytes)) {}
    std::unique_ptr<TByteStream> Open(const std::string& name) override
    {
        ++Opens;
        if (name.size() > 4096)
            return nullptr;
        return std::make_unique<TMemoryStream>(Bytes);
    }
    std::int32_t Opens = 0;

private:
    std::shared_ptr<const std::string> Bytes;
};

} // namespace vk27::fuzz
