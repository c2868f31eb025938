#pragma once

// A JSON record as Python values: objects as dicts (their keys in order),
// arrays as lists, strings as str, numbers as int or float, true and false
// as bool, null as None.

#include <nlohmann/json.hpp>
#include <pybind11/pybind11.h>

namespace talvor::python {

pybind11::object PythonValue(const nlohmann::ordered_json& value);

} // namespace talvor::python
