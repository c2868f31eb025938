// resize: a new size that keeps the cells.
#include "Commands.h"

#include "MapFileIO.h"
#include "MapResize.h"
#include "ToolSupport.h"

#include <new>

namespace talvor {

int CommandResize(const ResizeArguments& args)
{
    const std::optional<ResizeAnchor> anchor = ParseAnchor(args.Anchor);
    if (!anchor)
        return UsageFailure("--anchor must be one of nw, n, ne, w, center, e, sw, s, se");
    if (args.Positional.size() != 4)
        return UsageFailure("resize takes IN OUT WIDTH HEIGHT");
    const std::string& input = args.Positional[0];
    const std::string& output = args.Positional[1];
    std::int32_t width = 0, height = 0;
    if (!ParseExtent(args.Positional[2], width) || !ParseExtent(args.Positional[3], height))
        return UsageFailure("WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    // The old map is read cell by cell into the new grid, so the only large
    // block is the new grid, checked against free memory as copy's is.
    bool endedEarly = false;
    try {
        MapCellStream old(input);
        const TileGrid grid = ResizeCells(old, width, height, *anchor, args.Ring);
        const MapHeader& header = old.Header();
        Warn(SaveMapToPath(output, MapFileView{header.Name, header.Textures, header.CaptureTheFlag, grid}).Note);
        if (old.EndedEarly()) {
            WarnEarlyEnd(input, old.CellsRead(), old.CellCount(), old.PartialCell());
            endedEarly = true;
        }
    } catch (const NotEnoughMemory& error) {
        return Fail(FileRefused, "Cannot resize \"" + input + "\": " + error.what());
    } catch (const std::bad_alloc&) {
        return Fail(FileRefused, OutOfMemory("resize", input, TileGrid::BytesFor(width, height)));
    } catch (const std::exception& error) {
        return Fail(FileRefused, error.what());
    }
    return endedEarly ? EndedEarly : Success;
}

} // namespace talvor
