// check and diff: the records tlvtool check --json and diff --json print,
// from the library that builds them for tlvtool too.
#include "EngineCalls.h"

#include "EngineSource.h"
#include "JsonValues.h"
#include "Texts.h"

#include "mapfile/EarlyEnd.h"

#include "mapcheck/MapStatistics.h"
#include "mapcompare/MapComparison.h"
#include "mapfile/EarlyEnd.h"
#include "maprecords/CheckRecord.h"
#include "maprecords/DiffRecords.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace talvor::python {

namespace {

// check: the map read as a stream, its cells counted as they come.
py::object Check(const py::object& given, std::uint64_t listed)
{
    EngineSource source(given);
    nlohmann::ordered_json record;
    {
        py::gil_scoped_release unlocked;
        std::optional<MapCellStream> stream;
        source.OpenStream(stream);
        CellsEnd end;
        const MapReport report = ReportMap(*stream, listed, end);
        record = CheckRecord(source.Name(), SummaryOf(stream->Header(), end), report.Stats, report.Problems);
    }
    return PythonValue(record);
}

// diff: the two maps compared as they stream, side by side or through the
// offset where a resize put the old one.
py::tuple Diff(const py::object& oldGiven, const py::object& newGiven,
              const std::optional<std::pair<std::int64_t, std::int64_t>>& offset, std::optional<std::uint64_t> limit)
{
    MapComparisonOptions options;
    if (offset) {
        constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
        if (offset->first < -most || offset->first > most || offset->second < -most || offset->second > most)
            throw py::value_error("the offset (" + std::to_string(offset->first) + ", " + std::to_string(offset->second)
                                  + ") is out of range");
        options.Offset = CellOffset{static_cast<std::int32_t>(offset->first), static_cast<std::int32_t>(offset->second)};
    }
    if (limit)
        options.Listed = *limit;
    EngineSource old(oldGiven), now(newGiven);
    std::vector<nlohmann::ordered_json> records;
    std::vector<std::string> notes;
    {
        py::gil_scoped_release unlocked;
        DiffRecordCollector collector(old.Name(), now.Name());
        std::optional<MapCellStream> oldStream, newStream;
        old.OpenStream(oldStream);
        now.OpenStream(newStream);
        const DiffCounts counts = CompareMapStreams(*oldStream, *newStream, options, collector);
        collector.Counts(counts);
        records = std::move(collector.Records);
        for (const std::string& early : {EarlyEndText(old.Name(), counts.OldEnd), EarlyEndText(now.Name(), counts.NewEnd)})
            if (!early.empty())
                notes.push_back(early);
    }
    py::list list;
    for (const nlohmann::ordered_json& record : records)
        list.append(PythonValue(record));
    return py::make_tuple(list, TextList(notes));
}

} // namespace

void BindEngineRecords(py::module_& module)
{
    module.def("_check", &Check, py::arg("map"), py::arg("listed"));
    module.def("_diff", &Diff, py::arg("old"), py::arg("new"), py::arg("offset"), py::arg("limit"));
}

} // namespace talvor::python
