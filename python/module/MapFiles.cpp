#include "MapFiles.h"

#include "PythonMap.h"
#include "Texts.h"

#include "mapfile/ByteIO.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/MapFileIO.h"
#include "mapfile/MapInput.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace py = pybind11;

namespace talvor::python {

namespace {

// What a script should hear of a file that was read: where its cells stop
// standing one a line, and that it ended early.
std::vector<std::string> ReadNotes(const MapReadResult& read, const std::string& shown)
{
    std::vector<std::string> notes;
    const std::string offTheirLines = CellsOffTheirLinesText(read);
    if (!offTheirLines.empty())
        notes.push_back("\"" + shown + "\": " + offTheirLines);
    if (read.EarlyEnd)
        notes.push_back(EarlyEndText(shown, EndOf(read)));
    return notes;
}

py::tuple Loaded(MapReadResult&& read, const std::string& shown)
{
    const py::list notes = TextList(ReadNotes(read, shown));
    return py::make_tuple(MapFromRead(std::move(read)), notes);
}

py::tuple Load(const std::string& path)
{
    // A path names a file, or a pipe (a FIFO, /dev/fd/N), read whole first
    // as tlvtool reads one.
    MapInput input(path);
    MapReadResult read;
    {
        py::gil_scoped_release unlocked;
        read = input.IsPiped() ? LoadMapFromBytes(input.Bytes(), input.Name()) : LoadMapFromPath(path);
    }
    return Loaded(std::move(read), input.Name());
}

py::tuple Loads(const py::buffer& data)
{
    // The buffer stays exported (a bytearray cannot be resized) while the
    // reader works without the interpreter.
    const py::buffer_info view = data.request();
    if (view.ndim > 1 || (view.ndim == 1 && view.strides[0] != view.itemsize))
        throw py::type_error("loads takes the bytes of a map file (bytes, bytearray, memoryview)");
    const std::string shown = "<bytes>";
    const MemoryBytes bytes(std::string_view(static_cast<const char*>(view.ptr),
                                             static_cast<std::size_t>(view.size * view.itemsize)));
    MapReadResult read;
    {
        py::gil_scoped_release unlocked;
        read = LoadMapFromBytes(bytes, shown);
    }
    return Loaded(std::move(read), shown);
}

} // namespace

void BindMapFiles(py::module_& module)
{
    module.def("_load", &Load, py::arg("path"));
    module.def("_loads", &Loads, py::arg("data"));
}

} // namespace talvor::python
