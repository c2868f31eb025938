/*
 * Defines the Python class for a map and the functions behind it: making, copying, saving, dumping
 * and viewing its cells as an array. Names and sizes from a script are checked before they are
 * stored, while MapFromRead takes over what a file reader returned. Saving, dumping, cloning and
 * creating a grid run with the interpreter released, so header fields are copied beforehand and
 * Python objects are built only once it is held again.
 */
#include "MapObject.h"

#include "CellType.h"
#include "PythonMap.h"
#include "Texts.h"

#include "mapfile/CellsNotKept.h"
#include "mapfile/MapFileIO.h"
#include "mapfile/MapNames.h"
#include "mapfile/MapWriter.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "mapfile/ByteIO.h"
#include "system/MemoryBudget.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;

namespace talvor::python {

namespace {

// Takes the full 64-bit number, so that NewMap narrows to 32 bits only what has passed: 4294967297
// would otherwise turn into 1.
void RequireExtent(std::int64_t extent, const char* what)
{
    if (!IsValidMapExtent(extent))
        throw py::value_error(std::string("the map ") + what + " " + std::to_string(extent)
                              + " is outside 1 to 9999");
}

// A name a map file would not read back is refused when it is given, not
// at the save: the map never holds what it could not keep.
std::string ReadableName(std::string bytes, const std::string& what)
{
    const std::string why = WhyNameWillNotReadBack(bytes);
    // An empty reason means the name passes, and its bytes are returned unchanged; the printable
    // form is only for the message.
    if (!why.empty())
        throw py::value_error("the " + what + " \"" + ShownNameText(PrintableName(bytes))
                              + "\" would not read back from a map file, as " + why);
    return bytes;
}

// Builds a separate list, so one refused name throws before the caller assigns anything and the
// map keeps its old textures. The message gives the name's index, counted from 0.
std::vector<std::string> ReadableTextures(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    kept.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        kept.push_back(ReadableName(names[i], "texture name at " + std::to_string(i)));
    return kept;
}

// A name's bytes: a str as the editor stores what is typed, UTF-8, with
// the bytes os.fsdecode escapes in a file's name as those bytes; bytes as
// they are.
std::string NameBytes(const py::handle& name, const char* what)
{
    if (py::isinstance<py::str>(name)) {
        // The escape handler turns U+DC80 to U+DCFF back into single bytes, so U+DCE9 becomes the
        // byte E9. Other lone surrogates make the encoding fail, and Python's own error is passed
        // on.
        PyObject* encoded = PyUnicode_AsEncodedString(name.ptr(), "utf-8", "surrogateescape");
        if (!encoded)
            throw py::error_already_set();
        return py::reinterpret_steal<py::bytes>(encoded).cast<std::string>();
    }
    if (py::isinstance<py::bytes>(name))
        return name.cast<std::string>();
    throw py::type_error(std::string("a ") + what + " is a str or bytes, not "
                         + std::string(py::str(py::type::of(name).attr("__name__"))));
}

std::vector<std::string> ByteStrings(const py::iterable& names)
{
    std::vector<std::string> bytes;
    for (const py::handle name : names)
        bytes.push_back(NameBytes(name, "texture name"));
    return bytes;
}

// A size as a whole number (numpy's integers too); one beyond 64 bits is
// outside 1 to 9999 as well.
std::int64_t Extent(const py::handle& given, const char* what)
{
    // Accepts integers and objects with __index__; a float such as 10.0 raises TypeError instead
    // of being cut to a whole number.
    const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(given.ptr()));
    if (!number)
        throw py::error_already_set();
    int overflow = 0;
    const long long extent = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // On overflow the call returns -1 and sets only this flag, with no Python error, so the flag
    // is tested before the value is used. The message prints the Python number itself, as extent
    // does not hold it.
    if (overflow != 0)
        throw py::value_error(std::string("the map ") + what + " " + std::string(py::str(number))
                              + " is outside 1 to 9999");
    RequireExtent(extent, what);
    return extent;
}

// The cells lie column by column: a step in x skips height records, a step in y just one. With a
// height of 5, cells[2, 1] is record 2 * 5 + 1 = 11.
py::array CellsOf(const py::object& self)
{
    PythonMap& map = self.cast<PythonMap&>();
    const auto height = static_cast<py::ssize_t>(map.Height());
    const auto record = static_cast<py::ssize_t>(sizeof(TTile));
    // The map object is the array's base: the view keeps the map alive.
    return py::array(CellDtype(), {static_cast<py::ssize_t>(map.Width()), height}, {height * record, record},
                     map.Tiles.Data(), self);
}

// Saves and returns what the user should hear: the save's own notes, and
// the counts of cells whose power-up the file keeps only as a kind.
py::tuple Save(PythonMap& map, const std::string& path)
{
    // The header is copied while this thread holds the interpreter: another
    // thread may change the map's names meanwhile.
    const std::string name = map.Name;
    const TextureList textures = map.TextureNames();
    const bool ctf = map.CaptureTheFlag;
    SaveResult saved;
    CellsNotKept notKept;
    {
        py::gil_scoped_release unlocked;
        saved = SaveMapToPath(path, MapFileView{name, textures, ctf, map.Tiles});
        // Runs only after the save has returned; a save that throws leaves with its exception and
        // no counts.
        notKept = FindCellsNotKept(map.Tiles);
    }
    // Each group becomes (count, (x, y)), with the position of its first cell. It makes Python
    // tuples, so it is used only after the unlocked block.
    auto group = [](const CellGroup& cells) {
        return py::make_tuple(cells.Count, py::make_tuple(cells.FirstX, cells.FirstY));
    };
    return py::make_tuple(TextList(saved.Notes), group(notKept.PowerUpsWithoutKind), group(notKept.KindsWithoutPowerUp));
}

// The text is formatted into blocks, each checked against the memory the
// process can get as it is taken, then copied into one bytes object block
// by block, each freed once copied: at most the text and one block are held.
class BlockSink : public ByteSink {
public:
    // Splits the data wherever a block fills up: with 10 bytes left in the last block, a write of
    // 25 puts 10 there and 15 in a new one. Every block but the last is therefore full.
    void Write(const char* data, std::size_t size) override
    {
        while (size > 0) {
            if (Blocks.empty() || Blocks.back().size() == BlockBytes) {
                RequireMemory(BlockBytes, "the text of the map");
                Blocks.emplace_back();
                // Reserving the whole block now means later appends do not reallocate, so the
                // memory taken matches what was just checked.
                Blocks.back().reserve(BlockBytes);
            }
            std::string& block = Blocks.back();
            const std::size_t taken = std::min(size, BlockBytes - block.size());
            block.append(data, taken);
            data += taken;
            size -= taken;
            Total += taken;
        }
    }
    // 64 MiB, or 67,108,864 bytes.
    static constexpr std::size_t BlockBytes = std::size_t{64} << 20;
    std::vector<std::string> Blocks;
    std::size_t Total = 0;
};

py::bytes Dumps(PythonMap& map)
{
    const std::string name = map.Name;
    const TextureList textures = map.TextureNames();
    const bool ctf = map.CaptureTheFlag;
    BlockSink sink;
    {
        py::gil_scoped_release unlocked;
        WriteMapFile(sink, MapFileView{name, textures, ctf, map.Tiles});
        // The blocks still hold the text here, so room for the bytes object is checked separately
        // before Python is asked for it.
        RequireMemory(sink.Total, "the text of the map");
    }
    // A null source gives a bytes object of the right size with its contents unset; the loop below
    // fills it.
    PyObject* made = PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(sink.Total));
    if (!made)
        throw py::error_already_set();
    py::bytes bytes = py::reinterpret_steal<py::bytes>(made);
    char* out = PyBytes_AS_STRING(made);
    {
        // The loop touches raw memory only, and no script can see the object until it is returned,
        // so the interpreter is not needed.
        py::gil_scoped_release unlocked;
        for (std::string& block : sink.Blocks) {
            std::memcpy(out, block.data(), block.size());
            out += block.size();
            // Swapping with an empty string gives the block's memory back at once; clear() would
            // normally keep the capacity.
            std::string().swap(block);
        }
    }
    return bytes;
}

// Every argument is converted and checked before the grid is made, so a bad one costs no large
// allocation and yields no map.
MapHandle NewMap(const py::object& widthGiven, const py::object& heightGiven, const py::object& name,
                 bool captureTheFlag, const py::iterable& textures)
{
    const std::int64_t width = Extent(widthGiven, "width");
    const std::int64_t height = Extent(heightGiven, "height");
    auto map = std::make_shared<PythonMap>();
    map->Name = ReadableName(NameBytes(name, "map name"), "map name");
    map->Textures = ReadableTextures(ByteStrings(textures));
    map->CaptureTheFlag = captureTheFlag;
    {
        py::gil_scoped_release unlocked;
        // Both sizes are within 1 to 9999 by now, so the casts lose nothing. The largest grid has
        // 99,980,001 cells, which is why other threads may run meanwhile.
        map->Tiles = TileGrid::CreateReset(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    }
    map->CellsRead = map->Tiles.CellCount();
    return map;
}

// The copy also keeps how the original's file ended, so a map cut short still says so after
// copying.
MapHandle CopyOf(const PythonMap& map)
{
    auto copy = std::make_shared<PythonMap>();
    copy->Name = map.Name;
    copy->Textures = map.Textures;
    copy->CaptureTheFlag = map.CaptureTheFlag;
    copy->EndedEarly = map.EndedEarly;
    copy->CellsRead = map.CellsRead;
    // Released only once the header is copied, since another thread may then change it. The lock
    // comes back as the function returns, before the handle is turned into a Python object.
    py::gil_scoped_release unlocked;
    copy->Tiles = map.Tiles.Clone();
    return copy;
}

} // namespace

void BindMap(py::module_& module)
{
    // The shared handle lets C++ code such as EngineSource keep a map alive alongside the script's
    // own references.
    py::class_<PythonMap, MapHandle>(module, "Map", R"(A map: its name, size, game mode, texture names and cells.

Map(width, height, *, name="Name", capture_the_flag=False, textures=())
makes a new map as the editor does: indestructible walls around the border,
empty floor inside. The size never changes; resize() returns a new map.)")
        .def(py::init(&NewMap), py::arg("width"), py::arg("height"), py::kw_only(), py::arg("name") = "Name",
             py::arg("capture_the_flag") = false, py::arg("textures") = py::tuple())
        .def_property_readonly("width", &PythonMap::Width, "Columns (x from 0 to width - 1).")
        .def_property_readonly("height", &PythonMap::Height, "Rows (y from 0 to height - 1).")
        .def_property(
            "name", [](const PythonMap& map) { return py::str(ShownNameText(map.Name)); },
            [](PythonMap& map, const py::object& name) {
                // A refused name throws before the assignment, so the map keeps its old one.
                map.Name = ReadableName(NameBytes(name, "map name"), "map name");
            },
            "The map's name as the editor shows it. A str given is stored as UTF-8; it must be one word of 1 to 255 "
            "bytes, as a map file keeps it.")
        .def_property(
            "name_bytes", [](const PythonMap& map) { return py::bytes(map.Name); },
            [](PythonMap& map, const py::bytes& name) { map.Name = ReadableName(name, "map name"); },
            "The name's exact bytes, as a save writes them.")
        .def_readwrite("capture_the_flag", &PythonMap::CaptureTheFlag, "The game mode: True for capture-the-flag.")
        .def_readonly("ended_early", &PythonMap::EndedEarly,
                      "True when the file this map was read from ended before all its cells; the cells it lacked "
                      "have their reset contents.")
        .def_readonly("cells_read", &PythonMap::CellsRead,
                      "Complete cells read from the file (width * height for a whole file or a new map).")
        .def_property_readonly("cells", &CellsOf,
                               "The grid itself as a numpy array of talvor.CELL, shape (width, height): "
                               "cells[x, y]. Writes through it change the map; nothing is copied, and the "
                               "array keeps the map alive.")
        .def("_texture_bytes", [](const PythonMap& map) {
            // A new list on each call, so changing it does not change the map. The names go out as
            // bytes because they need not be valid UTF-8.
            py::list names;
            for (const std::string& name : map.Textures)
                names.append(py::bytes(name));
            return names;
        })
        .def("_set_texture_bytes",
             [](PythonMap& map, const py::iterable& names) { map.Textures = ReadableTextures(ByteStrings(names)); })
        .def("_save", &Save, py::arg("path"))
        .def("dumps", &Dumps, "The map file's bytes, exactly as save() writes them.")
        .def("copy", &CopyOf, "A new map with the same contents.")
        .def("__copy__", &CopyOf, "copy.copy(m): a new map with the same contents, as m.copy().")
        .def("__deepcopy__", [](const PythonMap& map, const py::object&) { return CopyOf(map); }, py::arg("memo"),
             "copy.deepcopy(m): a new map with the same contents, as m.copy().");

    module.def("_shown_text", [](const py::bytes& bytes) { return py::str(ShownNameText(std::string(bytes))); });
}

MapHandle MapFromRead(MapReadResult&& read)
{
    auto map = std::make_shared<PythonMap>();
    map->Name = std::move(read.Map.Name);
    // Each name is copied into a string of its own, so the map does not depend on the reader's
    // result afterwards.
    for (const std::string_view name : read.Map.Textures)
        map->Textures.emplace_back(name);
    map->CaptureTheFlag = read.Map.CaptureTheFlag;
    map->Tiles = std::move(read.Map.Tiles);
    map->EndedEarly = read.EarlyEnd;
    // The reader's count is used only for a file that ended early: a 10 by 10 map cut after 37
    // cells gives 37, a whole one 100. The grid must have been moved in first, as its size gives
    // the full count.
    map->CellsRead = read.EarlyEnd ? read.CellsRead : map->Tiles.CellCount();
    return map;
}

} // namespace talvor::python
