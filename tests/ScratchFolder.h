// A scratch folder for the tests that need real files, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {

// Owns one folder for the life of the object. Copying is deleted, since the first copy to go would
// remove the folder under the other. If the folder cannot be made, Path stays empty and operator/
// gives back the bare name.
class TScratchFolder {
public:
    TScratchFolder()
    {
        // mkdtemp writes the final name over the six X's, so it needs a writable string and not a
        // literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "vk27-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            Path = pattern;
    }
    ~TScratchFolder()
    {
        // With an error_code a failed removal is not thrown out of the destructor, which would end
        // the program.
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    // The order is whatever the directory gives, so sort before comparing.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path Path;
};

inline void WriteBytes(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vk27
