/*
 * Puts a merge conflict into English: ConflictPlace says where it is, ConflictText what each side
 * holds, through one helper for each kind that needs more than a plain sentence. The two are
 * separate, so the text of a cell conflict does not name its cell. Names go in unescaped; a caller
 * that shows the text must escape it, as ConflictRecord does.
 */
#include "maprecords/ConflictWords.h"

namespace talvor {

std::string PlaceText(std::int32_t x, std::int32_t y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

namespace {

// The ending for conflicts where one side is written whole; the cell, name and texture texts do
// not use it.
std::string Kept(const MergeConflict& conflict)
{
    return std::string("; ") + (conflict.TheirsKept ? "theirs" : "ours") + " written as it is";
}

std::string SizeText(const SideSize& size)
{
    // The fit is added in brackets only when there is one; otherwise the text is just "64 x 32".
    return std::to_string(size.Width) + " x " + std::to_string(size.Height)
        + (size.Fit ? " (" + FitText(*size.Fit) + ")" : "");
}

std::string CellText(const MergeConflict& conflict)
{
    // A side without a name list is "(none)" even when CutByResize is set. A side that has names
    // but no cell is "(cut by the resize)" or "(none)", as that flag says.
    const char* missing = conflict.CutByResize ? "(cut by the resize)" : "(none)";
    auto words = [&](std::string& text, const std::optional<TTile>& cell, const TextureNames* names) {
        if (cell && names)
            AppendCellWords(text, *cell, *names);
        else
            text += names ? missing : "(none)";
    };
    std::string text = "conflict: ours ";
    words(text, conflict.Ours, conflict.OursNames);
    text += ", theirs ";
    words(text, conflict.Theirs, conflict.TheirsNames);
    text += ", base ";
    words(text, conflict.Base, conflict.BaseNames);
    return text;
}

std::string TextureText(const TextureConflict& conflict)
{
    // Ours and theirs without a name read "(removed)", a base without one "(none)".
    auto name = [](const std::optional<std::string>& held, const char* missing) {
        return held ? *held : std::string(missing);
    };
    return "conflict: texture " + std::to_string(conflict.Position) + ": ours " + name(conflict.Ours, "(removed)")
        + ", theirs " + name(conflict.Theirs, "(removed)") + ", base " + name(conflict.Base, "(none)")
        + (conflict.Used ? "; merged cells use it, so the merged list keeps it" : "");
}

} // namespace

std::string ConflictPlace(const MergeConflict& conflict)
{
    if (conflict.What != MergeConflict::Kind::Cell)
        return {};
    const MergePlace& at = conflict.Place;
    // For example "12,7 (was 10,7)", or just "12,7" when there is no earlier place.
    return PlaceText(at.X, at.Y) + (at.Was ? " (was " + PlaceText(at.Was->Dx, at.Was->Dy) + ")" : "");
}

std::string ConflictText(const MergeConflict& conflict)
{
    switch (conflict.What) {
    case MergeConflict::Kind::Cell: return CellText(conflict);
    case MergeConflict::Kind::Name:
        return "conflict: name: ours " + conflict.OursName + ", theirs " + conflict.TheirsName + ", base "
            + conflict.BaseName;
    case MergeConflict::Kind::Texture: return TextureText(conflict.Texture);
    case MergeConflict::Kind::Size:
        return "conflict: size: ours " + SizeText(conflict.OursSize) + ", theirs " + SizeText(conflict.TheirsSize)
            + ", base " + SizeText(conflict.BaseSize) + Kept(conflict);
    case MergeConflict::Kind::CannotTellWhere:
        return "conflict: cannot tell where the resize put the old map" + Kept(conflict);
    case MergeConflict::Kind::BothAdded: return "conflict: both sides added this map, differently" + Kept(conflict);
    }
    return "conflict";
}

} // namespace talvor
