#pragma once

// A map an engine function is given: a talvor.Map, or the path of a map
// file, which is read as tlvtool reads its arguments. A Map is handed to
// the engine as its file's bytes, so that the code tlvtool runs over a file
// runs over it unchanged.

#include "PythonMap.h"

#include "mapfile/MapInput.h"

#include "mapfile/ByteIO.h"
#include "mapfile/MapCellStream.h"
#include "mapfile/MapFileTypes.h"

#include <pybind11/pybind11.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvor::python {

class EngineSource {
public:
    // With the interpreter held: the Map (its header copied now), or a path
    // as os.fsencode gives it.
    explicit EngineSource(const pybind11::handle& given);
    EngineSource(const EngineSource&) = delete;
    EngineSource& operator=(const EngineSource&) = delete;

    bool IsMap() const { return Map != nullptr; }
    PythonMap* HeldMap() const { return Map.get(); }
    // The Map's header as it was copied, which another thread may change
    // meanwhile in the Map itself.
    std::size_t MapTextureCount() const { return MapTextures.size(); }
    bool MapIsCaptureTheFlag() const { return MapCaptureTheFlag; }
    // What messages and records call it: the path, or "<map>".
    const std::string& Name() const { return Shown; }

    // Without the interpreter from here on.
    // Opens a stream of its cells, reading the header.
    void OpenStream(std::optional<MapCellStream>& stream);
    // All its bytes: the file held open, or the Map's text.
    const MapBytes& Bytes();
    // The file it comes from, to keep an output from replacing it.
    std::optional<struct stat> Identity() const;

    static constexpr const char* MapName = "<map>";

private:
    void WriteText();

    MapHandle Map;
    std::string MapTitle;
    std::vector<std::string> MapTextures;
    bool MapCaptureTheFlag = false;
    std::string Shown;
    std::optional<MapInput> Input;
    std::string Text;
    std::unique_ptr<MemoryBytes> TextBytes;
};

} // namespace talvor::python
