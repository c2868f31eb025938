#pragma once

// Texts from the engine as Python strings. Messages and paths hold a file's
// name as the system gave its bytes, which need not be UTF-8: such bytes
// come through as os.fsdecode gives them (surrogate escapes), never as an
// error of their own.

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace talvor::python {

pybind11::str Text(const std::string& bytes);
pybind11::list TextList(const std::vector<std::string>& texts);

} // namespace talvor::python
