/*
 * Turns one merge conflict into a JSON record whose keys are the same for each kind of conflict,
 * with null where a kind has no place. The words come from ConflictWords.
 */
#include "maprecords/ConflictRecord.h"

#include "maprecords/ConflictWords.h"
#include "maprecords/TerminalText.h"

#include <string>

namespace talvor {

std::string_view ConflictKindWord(MergeConflict::Kind kind)
{
    switch (kind) {
    case MergeConflict::Kind::Cell: return "cell";
    case MergeConflict::Kind::Name: return "name";
    case MergeConflict::Kind::Texture: return "texture";
    case MergeConflict::Kind::Size: return "size";
    case MergeConflict::Kind::CannotTellWhere: return "cannot-tell-where";
    case MergeConflict::Kind::BothAdded: return "both-added";
    }
    // Reached only by a value that has no case above.
    return "conflict";
}

nlohmann::ordered_json ConflictRecord(const MergeConflict& conflict)
{
    using Json = nlohmann::ordered_json;
    const bool cell = conflict.What == MergeConflict::Kind::Cell;
    const MergePlace& at = conflict.Place;
    Json record;
    record["place"] = cell ? Json(PlaceText(at.X, at.Y)) : Json(nullptr);
    record["x"] = cell ? Json(at.X) : Json(nullptr);
    record["y"] = cell ? Json(at.Y) : Json(nullptr);
    // A cell at 12,7 that was at 10,7 gives place "12,7" and was [10,7].
    record["was"] = cell && at.Was ? Json::array({at.Was->Dx, at.Was->Dy}) : Json(nullptr);
    record["kind"] = std::string(ConflictKindWord(conflict.What));
    // ConflictText puts in map and texture names as they are, so the whole text is escaped here.
    record["text"] = TerminalText(ConflictText(conflict));
    return record;
}

} // namespace talvor
