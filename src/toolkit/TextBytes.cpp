/*
 * Converts between byte texts and Qt strings, leaving the validity check and the choice of shown
 * text to the talvor functions.
 */
#include "TextBytes.h"

#include "mapfile/MapNames.h"

#include <QString>

bool IsValidUtf8(std::string_view bytes) { return talvor::IsValidUtf8(bytes); }

QString ShowBytes(std::string_view bytes)
{
    const std::string text = talvor::ShownNameText(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TypedBytes(const QString& text) { return text.toStdString(); }
