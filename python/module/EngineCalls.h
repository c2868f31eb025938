#pragma once

// The engine's whole-map functions for scripts, each over the code tlvtool
// runs: resize, render, textconv, and check, diff and merge.

#include <pybind11/pybind11.h>

namespace talvor::python {

void BindEngineCalls(pybind11::module_& module);
// merge (EngineMerge.cpp).
void BindEngineMerge(pybind11::module_& module);
// check and diff (EngineRecords.cpp).
void BindEngineRecords(pybind11::module_& module);

} // namespace talvor::python
