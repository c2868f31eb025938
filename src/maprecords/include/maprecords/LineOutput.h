#pragma once

// Lines written in large blocks: a diff or a map in words can run to
// millions of lines.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace talvor {

class LineOutput {
public:
    // Each block of lines goes to `write` (a program's standard output).
    explicit LineOutput(std::function<void(std::string_view)> write) : Write(std::move(write)) {}
    // Lines gathered into `into`.
    explicit LineOutput(std::string& into) : Into(&into) {}
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;
    ~LineOutput() { Flush(); }

    // `text` as it stands: the caller has made it safe for a terminal.
    void Line(std::string_view text)
    {
        Text += text;
        Text += '\n';
        if (Text.size() >= (1u << 20))
            Flush();
    }
    // A line that `write` appends to the block itself (no copy on the way),
    // made safe for a terminal.
    template <typename Write> void LineBy(Write&& write)
    {
        write(Text);
        Text += '\n';
        if (Text.size() >= (1u << 20))
            Flush();
    }
    void Flush()
    {
        if (Into)
            *Into += Text;
        else if (!Text.empty())
            Write(Text);
        Text.clear();
    }

private:
    std::string Text;
    std::string* Into = nullptr;
    std::function<void(std::string_view)> Write;
};

} // namespace talvor
