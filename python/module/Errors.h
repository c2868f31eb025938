#pragma once

// How the engine's errors reach a script: each kind as the Python
// exception a script expects, with the message tlvtool gives.

#include <pybind11/pybind11.h>

namespace talvor::python {

void BindErrors(pybind11::module_& module);

} // namespace talvor::python
