#pragma once

// A map named on the command line: a file, or "-" for standard input.

#include "mapfile/ByteIO.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileTypes.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

class MapInput {
public:
    // The argument that stands for standard input, and how messages name it.
    static constexpr const char* StandardInput = "-";
    static constexpr const char* StandardInputName = "<stdin>";

    explicit MapInput(std::string argument);

    bool IsStandardInput() const { return Argument == StandardInput; }
    // The path, or "<stdin>": what messages and reports call the map.
    const std::string& Name() const { return Shown; }

    // Opens a stream of its cells into `stream`, reading the header.
    void OpenStream(std::optional<MapCellStream>& stream);

    // The file the map comes from, to keep an output from replacing it;
    // nothing when it cannot be told (standard input from a pipe).
    std::optional<struct stat> Identity() const;

private:
    const MapBytes& StandardInputBytes();

    std::string Argument;
    std::string Shown;
    std::unique_ptr<std::string> Held; // standard input's bytes, where HeldBytes sees them
    std::unique_ptr<MemoryBytes> HeldBytes;
};

// Refuses "-" given more than once among `arguments`: standard input can be
// read only once. Returns the message, or empty.
std::string WhyStandardInputTwice(const std::vector<std::string>& arguments);

} // namespace talvor
