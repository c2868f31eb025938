// The compiled part of the talvor package; talvor/__init__.py is what
// scripts import.
#include "CellType.h"
#include "EngineCalls.h"
#include "Errors.h"
#include "MapFiles.h"
#include "MapObject.h"

#include <pybind11/pybind11.h>

PYBIND11_MODULE(_talvor, module)
{
    module.doc() = "The engine behind the talvor package: maps, their cells and files.";
    talvor::python::BindErrors(module);
    talvor::python::BindCellType(module);
    talvor::python::BindMap(module);
    talvor::python::BindMapFiles(module);
    talvor::python::BindEngineCalls(module);
}
