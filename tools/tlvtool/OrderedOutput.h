#pragma once

// What several files worked on at once by other threads print, written by
// one thread in the order the files were given: each file's text waits
// until the files before it are done, and a file that holds much text waits
// until it has gone out.

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace talvor {

class OrderedOutput {
public:
    explicit OrderedOutput(std::size_t files);

    // Text for standard output or standard error (`stream`) of file `file`.
    void Write(std::size_t file, std::FILE* stream, std::string text);
    // File `file` has written all it will.
    void Finish(std::size_t file);

    // Writes every file's text in order, as it comes, until the last file
    // is done. The one thread that writes.
    void WriteAll();

    // What a file may hold before it waits for its text to go out.
    static constexpr std::size_t HeldBytes = std::size_t{16} << 20;

private:
    struct Piece {
        std::FILE* Stream;
        std::string Text;
    };
    struct Slot {
        std::vector<Piece> Pieces;
        std::size_t Bytes = 0;
        bool Done = false;
    };

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<Slot> Slots;
};

// Text for one stream of one file, handed on in blocks of about 64 KiB so
// that a file's long list never has to be held whole.
class OutputBlocks {
public:
    OutputBlocks(OrderedOutput& output, std::size_t file, std::FILE* stream)
        : Output(output), File(file), Stream(stream) {}
    ~OutputBlocks() { Flush(); }
    OutputBlocks(const OutputBlocks&) = delete;
    OutputBlocks& operator=(const OutputBlocks&) = delete;

    void Add(const std::string& text);
    void Flush();

private:
    OrderedOutput& Output;
    std::size_t File;
    std::FILE* Stream;
    std::string Text;
};

} // namespace talvor
