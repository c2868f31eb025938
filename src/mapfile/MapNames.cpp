#include "mapfile/MapNames.h"

namespace talvor {

std::string WhyNameWillNotReadBack(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name.size() > MaxNameBytes)
        return "it is " + std::to_string(name.size()) + " bytes long, more than the 255 a map file keeps";
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0)
            return "it holds a zero byte, which ends a name in a map file";
        if (IsTokenSpace(c))
            return "it holds white space, and a map file keeps a name as one word";
    }
    return {};
}

std::string TextureNameOfFile(std::string_view path)
{
    const auto cut = path.find_last_of('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string PrintableName(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : name) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0) {
            text += "\\0";
        } else if (c < 0x20 || c == 0x7f) {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        } else {
            text += byte;
        }
    }
    return text;
}

} // namespace talvor
