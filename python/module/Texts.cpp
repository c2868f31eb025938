/*
 * Turns the engine's bytes into Python strings, one or a list, through Python's own UTF-8 decoder.
 */
#include "Texts.h"

namespace py = pybind11;

namespace talvor::python {

py::str Text(const std::string& bytes)
{
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (!text)
        throw py::error_already_set();
    // PyUnicode_DecodeUTF8 returns a new reference; stealing it avoids a leak.
    return py::reinterpret_steal<py::str>(text);
}

py::list TextList(const std::vector<std::string>& texts)
{
    py::list list;
    for (const std::string& text : texts)
        list.append(Text(text));
    return list;
}

} // namespace talvor::python
