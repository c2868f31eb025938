/*
 * Gives the engine one way to read either a map object held by a script or a map file named by a
 * path. The constructor settles which of the two it is and, for a map object, copies the header.
 * Streams and bytes then come from the file input, or from text written out of the map when first
 * asked for and kept for later calls.
 */
#include "EngineSource.h"

#include "mapfile/MapWriter.h"
#include "mapfile/TextureList.h"
#include "system/MemoryBudget.h"

#include <algorithm>

namespace py = pybind11;

namespace talvor::python {

namespace {

// The map's text in one string, its growth checked against the memory the
// process can get, so that a map whose text does not fit is a MemoryError.
class CheckedStringSink : public ByteSink {
public:
    explicit CheckedStringSink(std::string& into) : Into(into) {}
    void Write(const char* data, std::size_t size) override
    {
        if (Into.size() + size > Into.capacity()) {
            // A full buffer of 4 MiB grows to 9 MiB, so small writes seldom reallocate.
            const std::size_t wanted = std::max(Into.size() + size, Into.capacity() * 2 + (std::size_t{1} << 20));
            RequireMemory(wanted, "the text of the map");
            Into.reserve(wanted);
        }
        Into.append(data, size);
    }

private:
    std::string& Into;
};

} // namespace

EngineSource::EngineSource(const py::handle& given)
{
    if (py::isinstance<PythonMap>(given)) {
        Map = given.cast<MapHandle>();
        MapTitle = Map->Name;
        MapTextures = Map->Textures;
        MapCaptureTheFlag = Map->CaptureTheFlag;
        Shown = MapName;
        return;
    }
    Input.emplace(given.cast<std::string>());
    Shown = Input->Name();
}

void EngineSource::WriteText()
{
    // Later calls keep the first text, so cells changed since then do not show in it.
    if (TextBytes)
        return;
    const TextureList textures(MapTextures);
    CheckedStringSink sink(Text);
    WriteMapFile(sink, MapFileView{MapTitle, textures, MapCaptureTheFlag, Map->Tiles});
    TextBytes = std::make_unique<MemoryBytes>(Text);
}

void EngineSource::OpenStream(std::optional<MapCellStream>& stream)
{
    if (Input) {
        Input->OpenStream(stream);
        return;
    }
    WriteText();
    stream.emplace(*TextBytes, Shown);
}

const MapBytes& EngineSource::Bytes()
{
    if (Input)
        return Input->Bytes();
    WriteText();
    return *TextBytes;
}

std::optional<struct stat> EngineSource::Identity() const
{
    // A map object has no file behind it.
    return Input ? Input->Identity() : std::nullopt;
}

} // namespace talvor::python
