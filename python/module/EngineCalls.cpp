/*
 * Gives Python scripts the resize, render and text conversion of whole maps. Each call checks its
 * plain arguments first, wraps the map or file it was given in an EngineSource, and then works
 * with the interpreter lock released. Inside that unlocked block it uses C++ values alone; notes
 * gather as strings and become a Python list once the block has closed and the lock is back. Both
 * render calls share one request check and one drawing function, and differ in whether the pixels
 * go to a numpy array or a PNG file.
 */
#include "EngineCalls.h"

#include "EngineSource.h"
#include "PythonMap.h"
#include "Texts.h"

#include "maprecords/MapText.h"
#include "mapfile/EarlyEnd.h"
#include "maprecords/ResizeWords.h"

#include "mapcheck/MapStatistics.h"
#include "mapedit/MapResize.h"
#include "mapfile/EarlyEnd.h"
#include "mapfile/MapFileIO.h"
#include "mapview/MapRender.h"
#include "mapview/PngWriter.h"
#include "safefile/FileReplacement.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace talvor::python {

namespace {

void RequireExtent(std::int64_t extent, const char* what)
{
    // Resize relies on this check before it narrows the extents to 32 bits.
    if (!IsValidMapExtent(extent))
        throw py::value_error(std::string("the ") + what + " " + std::to_string(extent) + " is outside 1 to 9999");
}

// What a script should hear of a file whose cells it read to their end.
void NoteEnd(std::vector<std::string>& notes, const std::string& name, MapCellStream& stream)
{
    // Call this after the cells have been taken from the stream, since how they ended is known
    // only then.
    const std::string offTheirLines = CellsOffTheirLinesText(stream.OffTheirLines(), stream.Header().Height);
    if (!offTheirLines.empty())
        notes.push_back("\"" + name + "\": " + offTheirLines);
    if (stream.EndedEarly())
        notes.push_back(EarlyEndText(name, EndOf(stream)));
}

// resize: the cells of the old map in a new one by tlvtool resize's rules,
// read a column at a time as they are placed.
py::tuple Resize(const py::object& given, std::int64_t width, std::int64_t height, const std::string& anchorName,
                 bool ring, bool moveRing)
{
    RequireExtent(width, "width");
    RequireExtent(height, "height");
    const std::optional<ResizeAnchor> anchor = ParseAnchor(anchorName);
    if (!anchor)
        throw py::value_error("the anchor \"" + anchorName + "\" is not one of nw, n, ne, w, center, e, sw, s, se");
    EngineSource source(given);
    auto made = std::make_shared<PythonMap>();
    std::vector<std::string> notes;
    {
        // The lock returns when this block ends, by an exception too, so pybind11 holds it again
        // when it turns the exception into a Python one.
        py::gil_scoped_release unlocked;
        std::optional<MapCellStream> old;
        source.OpenStream(old);
        const MapHeader& header = old->Header();
        made->Tiles = TileGrid::CreateZeroed(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        // The batches arrive in cell order and carry no index, so this pointer is the only record
        // of the place reached. After batches of 10 and 10 cells, the next one starts at cell 20.
        TTile* into = made->Tiles.Data();
        // The choice to move the ring is looked at first, so with both flags set it wins over a
        // plain ring.
        const RingMode mode = moveRing ? RingMode::MoveRing : ring ? RingMode::Ring : RingMode::Keep;
        const ResizeLosses losses = ResizeCells(*old, made->Width(), made->Height(), *anchor, mode,
                                                [&](std::span<const TTile> cells) {
                                                    std::copy(cells.begin(), cells.end(), into);
                                                    into += cells.size();
                                                });
        // The header belongs to the stream, which ends with this block, so the new map takes what
        // it needs from it here.
        made->Name = header.Name;
        for (const std::string_view name : header.Textures)
            made->Textures.emplace_back(name);
        made->CaptureTheFlag = header.CaptureTheFlag;
        // The new grid counts as completely read even if the old file ended early; the early end
        // is told in the notes instead.
        made->CellsRead = made->Tiles.CellCount();
        NoteEnd(notes, source.Name(), *old);
        // The losses tlvtool warns of: spawns and flags the game no longer has.
        const std::string from = source.IsMap() ? "the map" : "\"" + source.Name() + "\"";
        for (const std::string& warning : ResizeLossesInWords(losses, from, "the resized map").Warnings)
            notes.push_back(warning);
    }
    return py::make_tuple(made, TextList(notes));
}

// CellGiven keeps a size the script chose apart from the default, which depends on the map's size
// and so is not known until DrawMap has the map.
struct RenderRequest {
    RenderOptions Options;
    bool CellGiven = false;
    bool Problems = false;
};

// Checks what can be checked before the map is opened, so that a bad argument costs no reading.
RenderRequest MakeRequest(const std::optional<std::int64_t>& cell, bool grid,
                          const std::optional<std::pair<std::int64_t, std::int64_t>>& select, bool problems)
{
    RenderRequest request;
    request.Options.Grid = grid;
    request.Problems = problems;
    if (cell) {
        if (!IsValidMapExtent(*cell))
            throw py::value_error("cell is " + std::to_string(*cell) + " pixels; it must be from 1 to 9999");
        request.Options.CellPixels = static_cast<int>(*cell);
        request.CellGiven = true;
    }
    if (select) {
        // A coarse bound that makes the casts below fit in 32 bits. The map's real size is tested
        // in DrawMap: on a 20 x 10 map, (20, 0) passes here and is refused there.
        if (select->first < 0 || select->second < 0 || select->first > MaxMapExtent || select->second > MaxMapExtent)
            throw py::value_error("select (" + std::to_string(select->first) + ", " + std::to_string(select->second)
                                  + ") is not a cell of a map");
        request.Options.Select = std::make_pair(static_cast<std::int32_t>(select->first),
                                                static_cast<std::int32_t>(select->second));
    }
    return request;
}

// The map drawn as tlvtool render draws it: a Map's grid as it is (its
// flags stored as 0 or 1 first), a file read whole. Problems check lists by
// cell are framed, the first cell off its line among them. Without the
// interpreter.
RgbImage DrawMap(EngineSource& source, RenderRequest& request, std::vector<std::string>& notes)
{
    // Stands outside the branch because grid points into it for the rest of the function.
    std::optional<MapReadResult> read;
    const TileGrid* grid = nullptr;
    std::size_t textures = 0;
    bool captureTheFlag = false;
    if (PythonMap* map = source.HeldMap()) {
        map->Tiles.NormalizeFlags();
        grid = &map->Tiles;
        textures = source.MapTextureCount();
        captureTheFlag = source.MapIsCaptureTheFlag();
    } else {
        read.emplace(LoadMapFromBytes(source.Bytes(), source.Name()));
        grid = &read->Map.Tiles;
        textures = read->Map.Textures.size();
        captureTheFlag = read->Map.CaptureTheFlag;
        // A file read whole leaves no stream to hand to NoteEnd, so the same two notes are made
        // from the read result.
        const std::string offTheirLines = CellsOffTheirLinesText(*read);
        if (!offTheirLines.empty())
            notes.push_back("\"" + source.Name() + "\": " + offTheirLines);
        if (read->EarlyEnd)
            notes.push_back(EarlyEndText(source.Name(), EndOf(*read)));
    }
    const std::int32_t width = grid->Width(), height = grid->Height();
    RenderOptions& options = request.Options;
    // The size is stored in the caller's request, because RenderPng reads it again when it picks
    // the PNG packing.
    if (!request.CellGiven)
        options.CellPixels = DefaultCellPixels(width, height);
    // Throwing without the interpreter lock works here: py::value_error is a plain C++ exception,
    // and the Python error is set only when pybind11 translates it, after the lock is back.
    if (options.Select && !(options.Select->first < width && options.Select->second < height))
        throw py::value_error("select (" + std::to_string(options.Select->first) + ", "
                              + std::to_string(options.Select->second) + ") lies outside the " + std::to_string(width)
                              + " x " + std::to_string(height) + " map");
    // Both size checks stand before RenderMap, so an image that is refused is never drawn.
    const std::string tooLarge = WhyImageTooLarge(width, height, options.CellPixels);
    if (!tooLarge.empty())
        throw py::value_error(tooLarge);
    RequireImageMemory(width, height, options.CellPixels);
    RgbImage image = RenderMap(*grid, options);
    if (request.Problems) {
        // Frames go onto the finished image, so this has to follow RenderMap. The cells are added
        // column by column, x outside and y inside.
        MapStatistics problems(textures, captureTheFlag, 0);
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t y = 0; y < height; ++y)
                if (problems.Add(x, y, grid->At(x, y)))
                    MarkCell(image, x, y, options.CellPixels);
        // A ShiftedLine of 0 means no cell is off its line. Cells are numbered down the columns,
        // so the height splits the index: with 10 rows, cell 37 is x = 37 / 10 = 3, y = 37 % 10 =
        // 7.
        if (read && read->ShiftedLine != 0) {
            const auto rows = static_cast<std::uint64_t>(height);
            MarkCell(image, static_cast<std::int32_t>(read->ShiftedCell / rows),
                     static_cast<std::int32_t>(read->ShiftedCell % rows), options.CellPixels);
        }
    }
    return image;
}

// The pixels as a numpy array that owns them: no copy.
py::array ImageArray(RgbImage&& image)
{
    // The image moves to the heap because the array outlives this call. The capsule is the array's
    // base object, so numpy keeps it alive as long as the array or a view needs the pixels, and
    // its destructor then deletes the image.
    auto* held = new RgbImage(std::move(image));
    const py::capsule owner(held, [](void* pixels) { delete static_cast<RgbImage*>(pixels); });
    const auto rows = static_cast<py::ssize_t>(held->Height), columns = static_cast<py::ssize_t>(held->Width);
    // Rows follow each other without padding, three bytes a pixel. For an image 4 wide and 2 high
    // the strides are 12, 3 and 1, so row 1, column 2 starts at byte 12 + 6 = 18.
    return py::array_t<std::uint8_t>({rows, columns, py::ssize_t{3}}, {columns * 3, py::ssize_t{3}, py::ssize_t{1}},
                                     held->Pixels.data(), owner);
}

py::tuple Render(const py::object& given, const std::optional<std::int64_t>& cell, bool grid,
                 const std::optional<std::pair<std::int64_t, std::int64_t>>& select, bool problems)
{
    RenderRequest request = MakeRequest(cell, grid, select, problems);
    EngineSource source(given);
    std::vector<std::string> notes;
    // Declared outside the unlocked block, since the array over it can be made only with the lock
    // held.
    RgbImage image;
    {
        py::gil_scoped_release unlocked;
        image = DrawMap(source, request, notes);
    }
    return py::make_tuple(ImageArray(std::move(image)), TextList(notes));
}

// The image written as tlvtool render writes it: through a temporary file
// renamed over the target, never over the map being drawn.
py::list RenderPng(const py::object& given, const std::string& output, const std::optional<std::int64_t>& cell,
                   bool grid, const std::optional<std::pair<std::int64_t, std::int64_t>>& select, bool problems)
{
    RenderRequest request = MakeRequest(cell, grid, select, problems);
    EngineSource source(given);
    std::vector<std::string> notes;
    {
        py::gil_scoped_release unlocked;
        const RgbImage image = DrawMap(source, request, notes);
        // Made after the drawing, so a map or selection that is refused throws before any output
        // file is begun.
        FileReplacement file(output, "write");
        // The comparison uses the file's stat and not the text of its path, and it comes before
        // anything is written.
        const std::optional<struct stat> drawn = source.Identity();
        if (drawn && file.Replaces(*drawn))
            file.Fail("it is the map being rendered; nothing was written");
        // Must follow DrawMap, which fills in the cell size when the script gave none.
        WritePng(file.Fd(), output, image, PngPackingFor(request.Options.CellPixels));
        file.Finish();
        for (std::string& note : file.Replace())
            notes.push_back(std::move(note));
    }
    return TextList(notes);
}

// textconv: the map as text, as tlvtool textconv prints it.
py::tuple Textconv(const py::object& given)
{
    EngineSource source(given);
    std::string text;
    std::vector<std::string> notes;
    {
        py::gil_scoped_release unlocked;
        LineOutput out(text);
        const MapTextEnd end =
            WriteMapText({[&](std::optional<MapCellStream>& stream) { source.OpenStream(stream); },
                          [&]() -> const MapBytes& { return source.Bytes(); }},
                         out);
        // The writer is flushed before the text is used below, so that no line it still holds is
        // lost.
        out.Flush();
        if (end.EarlyEnd)
            notes.push_back(EarlyEndText(source.Name(), *end.EarlyEnd));
        // Input that does not read as a map raises no error here: the text written for it is
        // returned, with the reason as a note.
        if (!end.NotAMap.empty())
            notes.push_back("not a readable map: " + end.NotAMap);
    }
    return py::make_tuple(Text(text), TextList(notes));
}

} // namespace

// No argument has a default, so the Python caller passes each one; None for cell or select arrives
// as an empty optional.
void BindEngineCalls(py::module_& module)
{
    module.def("_resize", &Resize, py::arg("map"), py::arg("width"), py::arg("height"), py::arg("anchor"),
               py::arg("ring"), py::arg("move_ring"));
    module.def("_render", &Render, py::arg("map"), py::arg("cell"), py::arg("grid"), py::arg("select"),
               py::arg("problems"));
    module.def("_render_png", &RenderPng, py::arg("map"), py::arg("path"), py::arg("cell"), py::arg("grid"),
               py::arg("select"), py::arg("problems"));
    module.def("_textconv", &Textconv, py::arg("map"));
    BindEngineMerge(module);
    BindEngineRecords(module);
}

} // namespace talvor::python
