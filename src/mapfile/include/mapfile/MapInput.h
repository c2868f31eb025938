#pragma once

// A map named on the command line: a file, "-" for standard input, or a
// pipe given by its name (a FIFO, or /dev/fd/N as the shell's <(...) gives).

#include "mapfile/ByteIO.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileIO.h"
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

    // `shown` names the map in messages when the user knows it by another
    // name than the argument; by default the path, or "<stdin>".
    explicit MapInput(std::string argument, std::string shown = {});

    bool IsStandardInput() const { return Argument == StandardInput; }
    // Standard input, or a pipe given by its name: read whole into memory
    // first, as nothing else tells how long the map is, and a pipe can be
    // read only once.
    bool IsPiped() const { return Piped; }
    // What messages and reports call the map.
    const std::string& Name() const { return Shown; }

    // Opens a stream of its cells into `stream`, reading the header.
    void OpenStream(std::optional<MapCellStream>& stream);
    // All the map's bytes, which the reader may read from anywhere: the file
    // held open, or what the pipe gave.
    const MapBytes& Bytes();

    // The file the map comes from, to keep an output from replacing it;
    // nothing when it cannot be told (a pipe).
    std::optional<struct stat> Identity() const;

private:
    const MapBytes& PipedBytes();
    void ReadWhole(int fd);

    std::string Argument;
    std::string Shown;
    bool Piped = false;
    std::unique_ptr<std::string> Held; // the pipe's bytes, where HeldBytes sees them
    std::unique_ptr<MemoryBytes> HeldBytes;
    std::optional<OpenedMapFile> File; // a file's, once Bytes has opened it
    std::unique_ptr<FdBytes> FileBytes;
};

// Refuses "-" given more than once among `arguments`: standard input can be
// read only once. Returns the message, or empty.
std::string WhyStandardInputTwice(const std::vector<std::string>& arguments);

} // namespace talvor
