/*
 * Supplies the spectral tests with repeatable noise and with numbers from text fixtures. A fixture
 * is read whole, split into lines, and each line into a tag and its values. The views returned by
 * Lines and Numbers point into the text, so that string must outlive them.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vk27::test {

/// The generator of tests/fixtures/spectral/make_fixtures.py: values k/32768 - 1, exact in float.
inline std::vector<double> Lcg(std::uint32_t seed, std::size_t count)
{
    std::uint64_t x = seed & 0x7FFFFFFFu;
    std::vector<double> out(count);
    for (double& v : out) {
        // Both factors are below 2^31, so the product fits in 64 bits before the mask.
        x = (1103515245u * x + 12345u) & 0x7FFFFFFFu;
        v = static_cast<double>((x >> 8) & 0xFFFFu) / 32768.0 - 1.0;
    }
    return out;
}

inline std::string ReadFixture(const std::string& name)
{
    // A file that cannot be opened gives an empty string, so callers must check that they got
    // data.
    std::ifstream in(std::string(VK27_SPECTRAL_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Splits a fixture line "tag v1 v2 ..." into its tag and numbers.
inline std::vector<double> Numbers(std::string_view line, std::string_view& tag)
{
    std::vector<double> values;
    std::size_t pos = line.find(' ');
    tag = line.substr(0, pos);
    while (pos != std::string_view::npos && pos < line.size()) {
        const std::size_t start = pos + 1;
        pos = line.find(' ', start);
        const std::string_view word = line.substr(start, pos == std::string_view::npos ? pos : pos - start);
        double v = 0.0;
        // Words that are not numbers are skipped, including empty ones between double spaces.
        if (std::from_chars(word.data(), word.data() + word.size(), v).ec == std::errc())
            values.push_back(v);
    }
    return values;
}

inline std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // A final newline adds no empty line: "a\nb\n" gives two.
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace vk27::test
