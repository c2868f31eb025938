// Maps read from pipes given by name (a FIFO, /dev/fd/N as the shell's
// <(...) gives) and from standard input, by every command that reads one.
#include "support/MapTestSupport.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

using namespace talvor;
using namespace talvor::test;

namespace {

// How a map is given to tlvtool.
enum class Given { File, Fifo, DevFd, Stdin };

// A pipe that a thread of the test writes `bytes` into, then closes, as the
// process behind a shell's <(...) does. The test holds a reader of its own,
// so that its writer is there from the start and never meets a pipe that
// no one reads; closing that reader ends a writer tlvtool left waiting.
class PipeWriter {
public:
    PipeWriter(Given given, const std::string& fifo, std::string bytes)
    {
        int writeEnd = -1;
        if (given == Given::Fifo) {
            EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            Reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writeEnd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            Path = fifo;
        } else {
            // tlvtool inherits the reading end and opens it by its name; the
            // writing end stays here, or tlvtool would wait for itself.
            int ends[2] = {-1, -1};
            EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            EXPECT_EQ(::fcntl(ends[0], F_SETFD, 0), 0);
            Reader = ends[0];
            writeEnd = ends[1];
            Path = "/dev/fd/" + std::to_string(Reader);
        }
        EXPECT_GE(Reader, 0);
        EXPECT_GE(writeEnd, 0);
        Writer = std::thread([writeEnd, bytes = std::move(bytes)] {
            // A write the reader left says so (EPIPE) rather than kill the test.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(writeEnd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(writeEnd);
        });
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;
    ~PipeWriter()
    {
        ::close(Reader);
        Writer.join();
    }
    std::string Path;

private:
    int Reader = -1;
    std::thread Writer;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A map of `width` by `height` cells with a player spawn, changed by `change`.
template <typename Change>
std::string MapOf(const TempFolder& folder, std::int32_t width, std::int32_t height, Change change)
{
    const std::string path = folder.File("made.tlv");
    EXPECT_EQ(RunTool({"new", std::to_string(width), std::to_string(height), path}).Status, 0);
    MapReadResult map = LoadMapFromPath(path);
    map.Map.Tiles.At(3, 3).Spawn = true;
    change(map.Map);
    std::remove(path.c_str());
    return WriteToString(map.Map);
}

} // namespace

// Each command gives what it gives for the same maps read from files, the
// pipes' names in place of the files'; what it writes is byte for byte the
// same. The maps of 120 x 120 cells do not fit in a pipe's buffer, so that
// they come in many reads.
TEST(TlvtoolPipes, EveryCommandReadsPipesAsFiles)
{
    TempFolder folder;
    const std::string base = MapOf(folder, 40, 40, [](MapFileContents&) {});
    const std::string ours = MapOf(folder, 40, 40, [](MapFileContents& m) { m.Tiles.At(5, 5).Lava = true; });
    const std::string theirs = MapOf(folder, 40, 40, [](MapFileContents& m) { m.Tiles.At(20, 20).PowerType = 4; });
    const std::string other = MapOf(folder, 40, 40, [](MapFileContents& m) { m.Tiles.At(5, 5).Ice = true; });
    const std::string big = MapOf(folder, 120, 120, [](MapFileContents& m) { m.Tiles.At(100, 7).Ice = true; });
    const std::string bigger = MapOf(folder, 120, 120, [](MapFileContents& m) { m.Tiles.At(7, 100).Spawn = true; });
    const std::string resized = folder.File("resized.tlv");
    WriteFile(folder.File("ours.tlv"), ours);
    ASSERT_EQ(RunTool({"resize", folder.File("ours.tlv"), resized, "44", "42", "--anchor", "center"}).Status, 0);
    const std::string grown = ReadFile(resized);
    ASSERT_LT(base.size(), 65536u); // what standard input is given here must fit in a pipe
    ASSERT_GT(big.size(), 65536u);

    struct Case {
        const char* What;
        std::vector<std::string> Args; // "{1}" to "{3}": the maps; "{out}": a file written
        std::vector<Given> How;        // how each map is given
        std::vector<std::string> Maps;
        int Status;
        std::string Out = ""; // the name of "{out}"
    };
    const Case cases[] = {
        {"check, a FIFO", {"check", "{1}"}, {Given::Fifo}, {big}, 0},
        {"check, a FIFO and /dev/fd", {"check", "{1}", "{2}", "--json"}, {Given::Fifo, Given::DevFd}, {big, ours}, 0},
        {"diff, two FIFOs", {"diff", "{1}", "{2}"}, {Given::Fifo, Given::Fifo}, {big, bigger}, 4},
        {"diff, /dev/fd both sides, resized", {"diff", "{1}", "{2}"}, {Given::DevFd, Given::DevFd}, {ours, grown}, 4},
        {"diff, standard input and a FIFO", {"diff", "{1}", "{2}", "--json"}, {Given::Stdin, Given::Fifo},
         {base, ours}, 4},
        {"diff-git, two pipes", {"diff-git", "m.tlv", "{1}", "0", "100644", "{2}", "1", "100644"},
         {Given::DevFd, Given::Fifo}, {ours, grown}, 0},
        {"merge, three FIFOs", {"merge", "{1}", "{2}", "{3}", "-o", "{out}"},
         {Given::Fifo, Given::Fifo, Given::Fifo}, {base, ours, theirs}, 0, "merged.tlv"},
        {"merge, standard input, /dev/fd and a file", {"merge", "{1}", "{2}", "{3}", "-o", "{out}"},
         {Given::Stdin, Given::DevFd, Given::File}, {base, ours, theirs}, 0, "merged.tlv"},
        {"merge, a conflict, THEIRS from standard input", {"merge", "{1}", "{2}", "{3}", "-o", "{out}"},
         {Given::Fifo, Given::Fifo, Given::Stdin}, {base, ours, other}, 1, "merged.tlv"},
        {"textconv, standard input", {"textconv", "{1}"}, {Given::Stdin}, {ours}, 0},
        {"textconv, a FIFO", {"textconv", "{1}"}, {Given::Fifo}, {big}, 0},
        {"textconv, a FIFO that is not a map", {"textconv", "{1}"}, {Given::Fifo},
         {"Name\n3\n3\n0\n\n0\n\n1 0 0 0 0 0 0 1\nnot a cell\n"}, 0},
        {"copy, /dev/fd", {"copy", "{1}", "{out}"}, {Given::DevFd}, {big}, 0, "copy.tlv"},
        {"resize, a FIFO", {"resize", "{1}", "{out}", "50", "30"}, {Given::Fifo}, {big}, 0, "small.tlv"},
        {"render, a FIFO", {"render", "{1}", "{out}"}, {Given::Fifo}, {big}, 0, "map.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> fromFiles = c.Args, fromPipes = c.Args;
        std::vector<std::unique_ptr<PipeWriter>> pipes;
        RunOptions piped;
        std::vector<std::pair<std::string, std::string>> names; // a file's path, the pipe's name
        for (std::size_t i = 0; i < c.Maps.size(); ++i) {
            const std::string mark = "{" + std::to_string(i + 1) + "}";
            const std::string file = folder.File("in" + std::to_string(i + 1) + ".tlv");
            WriteFile(file, c.Maps[i]);
            std::string name = file;
            if (c.How[i] == Given::Stdin) {
                piped.Input = c.Maps[i];
                name = "-";
            } else if (c.How[i] != Given::File) {
                const std::string fifo = folder.File("fifo" + std::to_string(i + 1));
                std::remove(fifo.c_str());
                pipes.push_back(std::make_unique<PipeWriter>(c.How[i], fifo, c.Maps[i]));
                name = pipes.back()->Path;
            }
            std::replace(fromFiles.begin(), fromFiles.end(), mark, file);
            std::replace(fromPipes.begin(), fromPipes.end(), mark, name);
            names.emplace_back(file, name == "-" ? "<stdin>" : name);
        }
        const std::string fileOut = folder.File("file-" + c.Out), pipeOut = folder.File("pipe-" + c.Out);
        std::replace(fromFiles.begin(), fromFiles.end(), std::string("{out}"), fileOut);
        std::replace(fromPipes.begin(), fromPipes.end(), std::string("{out}"), pipeOut);
        piped.TimeoutSeconds = 60;

        const ToolRun expected = RunTool(fromFiles);
        const ToolRun run = RunTool(fromPipes, piped);
        pipes.clear();
        EXPECT_EQ(expected.Status, c.Status) << expected.Err;
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        std::string out = expected.Out, err = expected.Err;
        for (const auto& [file, name] : names) {
            out = Replaced(out, file, name);
            err = Replaced(err, file, name);
        }
        if (!c.Out.empty()) {
            out = Replaced(out, fileOut, pipeOut);
            err = Replaced(err, fileOut, pipeOut);
            ExpectSameBytes(ReadFile(pipeOut), ReadFile(fileOut));
        }
        EXPECT_EQ(run.Out, out);
        EXPECT_EQ(run.Err, err);
    }
}

// A pipe that gives nothing (a FIFO no one writes, an empty standard input)
// is refused at once as an empty map, by every command; nothing is written.
// Saving never writes into a pipe.
TEST(TlvtoolPipes, EmptyPipesAreRefusedAndNothingIsWrittenIntoOne)
{
    TempFolder folder;
    const std::string map = folder.File("map.tlv"), out = folder.File("out.tlv"), unwritten = folder.File("fifo");
    ASSERT_EQ(RunTool({"new", "5", "4", map}).Status, 0);
    ASSERT_EQ(::mkfifo(unwritten.c_str(), 0600), 0);
    const std::string empty = "Cannot load \"" + unwritten + "\": the map is empty: nothing came through the pipe";
    const std::string emptyInput = "Cannot load \"<stdin>\": the map is empty: nothing came through the pipe";
    const struct {
        std::vector<std::string> Args;
        bool FromInput; // standard input is an empty pipe
        std::string Err;
    } cases[] = {
        {{"check", unwritten}, false, empty},
        {{"check", "-"}, true, emptyInput},
        {{"diff", map, unwritten}, false, empty},
        {{"diff", unwritten, map, "--json"}, false, empty},
        {{"merge", map, map, unwritten, "-o", out}, false, empty},
        {{"merge", "-", map, map, "-o", out}, true, emptyInput},
        {{"textconv", unwritten}, false, empty},
        {{"textconv", "-"}, true, emptyInput},
        {{"copy", unwritten, out}, false, empty},
        {{"resize", unwritten, out, "3", "3"}, false, empty},
        {{"render", unwritten, folder.File("out.png")}, false, empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        RunOptions options;
        options.TimeoutSeconds = 20; // a run that waited for a writer is ended, and fails
        if (c.FromInput)
            options.Input = "";
        const ToolRun run = RunTool(c.Args, options);
        EXPECT_EQ(run.Signal, 0) << "it waited for a writer";
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    }
    EXPECT_EQ(::access(out.c_str(), F_OK), -1);
    EXPECT_EQ(::access(folder.File("out.png").c_str(), F_OK), -1);

    // OUT a FIFO, and /dev/fd/N of a pipe: refused, and nothing comes
    // through (the test's own readers find neither bytes nor a writer).
    const int fifoReader = ::open(unwritten.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifoReader, 0);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFD, 0), 0);
    const std::string devFd = "/dev/fd/" + std::to_string(ends[1]);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"copy", map, unwritten}, {"copy", map, devFd}, {"resize", map, devFd, "3", "3"},
             {"merge", map, map, map, "-o", unwritten}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        RunOptions options;
        options.TimeoutSeconds = 20;
        const ToolRun run = RunTool(args, options);
        EXPECT_EQ(run.Signal, 0);
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find("nothing was written"), std::string::npos) << run.Err;
    }
    ::close(ends[1]);
    char byte = 0;
    EXPECT_EQ(::read(fifoReader, &byte, 1), 0);
    EXPECT_EQ(::read(ends[0], &byte, 1), 0);
    ::close(fifoReader);
    ::close(ends[0]);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}
