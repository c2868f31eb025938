#pragma once

// The cell record as numpy sees it: a structured dtype over the record's
// own layout, so that a view of the grid is the grid.

#include <pybind11/numpy.h>

namespace talvor::python {

// The dtype talvor.CELL: the record's fields, by their Python names, at
// their offsets in the record, and its size.
pybind11::dtype CellDtype();

void BindCellType(pybind11::module_& module);

} // namespace talvor::python
