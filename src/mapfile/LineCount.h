#pragma once

#include "mapfile/ByteIO.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace talvor {

// The line (from 1) that holds byte `offset` of the file.
inline std::uint64_t LineOf(const MapBytes& file, std::uint64_t offset)
{
    const std::unique_ptr<ByteSource> source = file.Range(0, offset);
    std::vector<char> buffer(1u << 18);
    std::uint64_t line = 1;
    while (const std::size_t got = source->Read(buffer.data(), buffer.size()))
        line += static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + got, '\n'));
    return line;
}

} // namespace talvor
