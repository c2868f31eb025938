#include "CellType.h"

#include "mapdata/PowerUps.h"
#include "mapdata/TTile.h"

#include <cstddef>
#include <string>

namespace py = pybind11;

namespace talvor::python {

namespace {

struct FieldEntry {
    const char* Name;
    const char* Format;
    std::size_t Offset;
};

// In the record's order; numpy's '?' is a one-byte flag, '<i4' the record's
// 32-bit numbers (this system is little-endian).
const FieldEntry Fields[] = {
    {"power", "?", offsetof(TTile, Power)},
    {"power_type", "<i4", offsetof(TTile, PowerType)},
    {"spawn", "?", offsetof(TTile, Spawn)},
    {"flag", "?", offsetof(TTile, Flag)},
    {"team", "?", offsetof(TTile, Team)},
    {"lava", "?", offsetof(TTile, Lava)},
    {"ice", "?", offsetof(TTile, Ice)},
    {"turret", "?", offsetof(TTile, Turret)},
    {"burst", "?", offsetof(TTile, Burst)},
    {"wall", "?", offsetof(TTile, Wall)},
    {"invisible", "?", offsetof(TTile, Invis)},
    {"indestructible", "?", offsetof(TTile, Indes)},
    {"top", "<i4", offsetof(TTile, TopTexture)},
    {"north", "<i4", offsetof(TTile, NorthTexture)},
    {"south", "<i4", offsetof(TTile, SouthTexture)},
    {"east", "<i4", offsetof(TTile, EastTexture)},
    {"west", "<i4", offsetof(TTile, WestTexture)},
};

static_assert(sizeof(bool) == 1 && sizeof(std::int32_t) == 4);
static_assert(sizeof(TTile) == 40, "the record's layout is what scripts see: keep it");

} // namespace

py::dtype CellDtype()
{
    // Made once and never freed: the interpreter may be gone by the time
    // static objects are destroyed.
    static const py::object* made = [] {
        py::list names, formats, offsets;
        for (const FieldEntry& field : Fields) {
            names.append(field.Name);
            formats.append(field.Format);
            offsets.append(field.Offset);
        }
        py::dict spec;
        spec["names"] = names;
        spec["formats"] = formats;
        spec["offsets"] = offsets;
        spec["itemsize"] = sizeof(TTile);
        return new py::object(py::dtype::from_args(spec));
    }();
    return py::reinterpret_borrow<py::dtype>(*made);
}

void BindCellType(py::module_& module)
{
    module.attr("CELL") = CellDtype();
    py::dict names; // kind 1 to 17: its name; 0 is no power-up
    for (std::int32_t kind = 1; kind <= PowerUpKinds; ++kind)
        names[py::int_(kind)] = py::str(std::string(PowerUpName(kind)));
    module.attr("POWER_UPS") = names;
}

} // namespace talvor::python
