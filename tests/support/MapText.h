#pragma once

// A small map written out as text by hand, for tests that feed tlvtool
// files with exactly the bytes they need.

#include <cstdint>
#include <string>
#include <vector>

namespace talvor::test {

struct MapText {
    std::string Name = "Base";
    std::int32_t Width = 3, Height = 3;
    bool Ctf = false;
    std::vector<std::string> Textures = {"rock.bmp", "sand.bmp"};
    // A ring of walls around one floor cell, (1, 1), in file order.
    std::vector<std::string> Cells = {"1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1",
                                      "1 0 0 0 0 0 0 1", "0 0 0 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 1",
                                      "1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1", "1 0 0 0 0 0 0 1"};
    std::string LineEnd = "\n";

    std::string Text() const
    {
        std::string text = Name + LineEnd + std::to_string(Width) + LineEnd + std::to_string(Height) + LineEnd
            + (Ctf ? "1" : "0") + LineEnd + LineEnd + std::to_string(Textures.size()) + LineEnd;
        for (const std::string& t : Textures)
            text += t + LineEnd;
        text += LineEnd;
        for (const std::string& c : Cells)
            text += c + LineEnd;
        return text;
    }
};

template <typename Change> MapText Changed(Change change, MapText map = {})
{
    change(map);
    return map;
}

} // namespace talvor::test
