#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small 64-bit little-endian ELF file with a dynamic section, as a linker writes one: a program
// (an interpreter named) or a shared library, needing `needed` and looking in `runPaths` first,
// with `data` (its read-only strings) loaded after its dynamic section and `unloaded` (a debugging
// section's) after all it loads.
inline std::string elfBytes(bool program, const std::vector<std::string>& needed = {},
                            const std::vector<std::string>& runPaths = {}, const std::string& data = {},
                            const std::string& unloaded = {})
{
    std::string strings(1, '\0');
    std::vector<std::pair<std::uint64_t, std::uint64_t>> dynamic; // tag, value
    for (const std::string& library : needed) {
        dynamic.push_back({1, strings.size()});
        strings += library + '\0';
    }
    if (!runPaths.empty()) {
        std::string joined;
        for (const std::string& path : runPaths)
            joined += (joined.empty() ? "" : ":") + path;
        dynamic.push_back({29, strings.size()});
        strings += joined + '\0';
    }
    const std::string interpreter = "/lib64/ld-linux-x86-64.so.2";
    const std::uint64_t segments = program ? 3 : 2;
    const std::uint64_t interpreterAt = 64 + segments * 56;
    const std::uint64_t stringsAt = interpreterAt + (program ? interpreter.size() + 1 : 0);
    const std::uint64_t dynamicAt = (stringsAt + strings.size() + 7) / 8 * 8;
    dynamic.push_back({5, stringsAt});
    dynamic.push_back({10, strings.size()});
    dynamic.push_back({0, 0});
    const std::uint64_t dataAt = dynamicAt + dynamic.size() * 16;
    const std::uint64_t total = dataAt + data.size();
    std::string bytes(total, '\0');
    const auto put = [&](std::uint64_t at, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + std::uint64_t(i)] = char((value >> (8 * i)) & 0xff);
    };
    bytes.replace(0, 8, std::string("\x7f" "ELF\x02\x01\x01\x00", 8));
    put(16, 3, 2); // a shared object, as a position-independent program is too
    put(18, 62, 2);
    put(20, 1, 4);
    put(32, 64, 8);
    put(52, 64, 2);
    put(54, 56, 2);
    put(56, segments, 2);
    put(58, 64, 2);
    std::uint64_t header = 64;
    const auto segment = [&](std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
        put(header, type, 4);
        put(header + 8, offset, 8);
        put(header + 16, offset, 8);
        put(header + 24, offset, 8);
        put(header + 32, size, 8);
        put(header + 40, size, 8);
        header += 56;
    };
    if (program)
        segment(3, interpreterAt, interpreter.size() + 1);
    segment(1, 0, total);
    segment(2, dynamicAt, dynamic.size() * 16);
    if (program)
        bytes.replace(interpreterAt, interpreter.size(), interpreter);
    bytes.replace(stringsAt, strings.size(), strings);
    for (std::size_t i = 0; i < dynamic.size(); ++i) {
        put(dynamicAt + i * 16, dynamic[i].first, 8);
        put(dynamicAt + i * 16 + 8, dynamic[i].second, 8);
    }
    bytes.replace(dataAt, data.size(), data);
    return bytes + unloaded;
}
