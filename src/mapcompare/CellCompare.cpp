/*
 * Tells whether two cells agree in every field of StoredCellFields, stopping at the first
 * difference.
 */
#include "mapcompare/CellCompare.h"

#include "mapfile/CellFields.h"

namespace talvor {

bool SameCell(const TTile& a, const TTile& b)
{
    for (const CellField& field : StoredCellFields)
        if (FieldValue(a, field) != FieldValue(b, field))
            return false;
    return true;
}

} // namespace talvor
