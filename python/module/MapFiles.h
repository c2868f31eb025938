#pragma once

#include <pybind11/pybind11.h>

namespace talvor::python {

// talvor.load and talvor.loads: a map read by the reader Load uses.
void BindMapFiles(pybind11::module_& module);

} // namespace talvor::python
