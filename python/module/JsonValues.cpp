/*
 * Turns a JSON value into the matching Python object by recursion, each container converting its
 * members before it is returned. It creates Python objects, so the caller must hold the
 * interpreter, as Check and Diff do once their unlocked blocks end.
 */
#include "JsonValues.h"

#include "Texts.h"

namespace py = pybind11;

namespace talvor::python {

py::object PythonValue(const nlohmann::ordered_json& value)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::object: {
        py::dict made;
        for (const auto& [key, item] : value.items())
            made[Text(key)] = PythonValue(item);
        return made;
    }
    case Type::array: {
        py::list made;
        for (const auto& item : value)
            made.append(PythonValue(item));
        return made;
    }
    case Type::string: return Text(value.get_ref<const std::string&>());
    case Type::boolean: return py::bool_(value.get<bool>());
    case Type::number_integer: return py::int_(value.get<std::int64_t>());
    // Kept apart from the signed case, which cannot hold counts above 2^63 - 1.
    case Type::number_unsigned: return py::int_(value.get<std::uint64_t>());
    case Type::number_float: return py::float_(value.get<double>());
    case Type::null:
    case Type::discarded:
    case Type::binary: break;
    }
    return py::none();
}

} // namespace talvor::python
