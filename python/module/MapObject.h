#pragma once

#include <pybind11/pybind11.h>

namespace talvor::python {

// talvor.Map: its size, header, cells as a numpy view, and saving.
void BindMap(pybind11::module_& module);

} // namespace talvor::python
