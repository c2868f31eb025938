#include "Errors.h"

#include "Texts.h"

#include "mapdata/TileGrid.h"
#include "mapfile/MapFileTypes.h"
#include "safefile/FileError.h"
#include "system/MemoryBudget.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace talvor::python {

namespace {

// The exception classes are Python's own (talvor/_errors.py), so that a
// script can subclass, pickle and catch them as any other.
py::object ErrorClass(const char* name)
{
    return py::module_::import("talvor._errors").attr(name);
}

void Raise(const py::object& type, const py::object& error)
{
    PyErr_SetObject(type.ptr(), error.ptr());
}

// OSError picks its subclass (FileNotFoundError, PermissionError, ...) from
// the error number; the message is ours, which names the file.
// OSError shows its file after the message, so the message leaves it out:
// "[Errno 2] Cannot open: No such file or directory: 'arena.tlv'".
void RaiseOsError(const FileError& error)
{
    std::string message = error.what();
    const std::string named = " \"" + error.File + "\"";
    if (const std::size_t at = message.find(named); !error.File.empty() && at != std::string::npos)
        message.erase(at, named.size());
    const py::object text = Text(error.File.empty() ? error.what() : message);
    // Without the system's error number the message is still the reason:
    // OSError(None, message, file), as OSError shows no message otherwise
    // once it has a file.
    const py::object number = error.SystemError != 0 ? py::object(py::int_(error.SystemError)) : py::object(py::none());
    const py::object oserror = py::reinterpret_borrow<py::object>(PyExc_OSError);
    py::object made = error.File.empty() ? oserror(number, text) : oserror(number, text, Text(error.File));
    Raise(py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(Py_TYPE(made.ptr()))), made);
}

void RaiseFormatError(const MapFileError& error)
{
    const py::object type = ErrorClass("MapFormatError");
    const py::object line = error.Line ? py::object(py::int_(error.Line)) : py::object(py::none());
    const py::object column = error.Column ? py::object(py::int_(error.Column)) : py::object(py::none());
    const std::string& path = !error.Path.empty() ? error.Path : error.File;
    Raise(type, type(Text(error.what()), path.empty() ? py::object(py::none()) : Text(path), line, column));
}

void Translate(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MapFileError& error) {
        if (error.MemoryShort)
            Raise(py::reinterpret_borrow<py::object>(PyExc_MemoryError), Text(error.what()));
        else if (error.SystemError != 0 || (!error.File.empty() && error.Line == 0))
            RaiseOsError(error);
        else
            RaiseFormatError(error);
    } catch (const FileError& error) {
        RaiseOsError(error);
    } catch (const NotEnoughMemory& error) {
        Raise(py::reinterpret_borrow<py::object>(PyExc_MemoryError), Text(error.what()));
    } catch (const OperationCancelled&) {
        PyErr_SetString(PyExc_KeyboardInterrupt, "cancelled");
    }
}

} // namespace

void BindErrors(py::module_&)
{
    py::register_exception_translator(&Translate);
}

} // namespace talvor::python
