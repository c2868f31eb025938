// Measures the largest map's costs: reset, save, durable save, load (in a
// fresh process, after a pause and right after another load), the Paste All
// Walls pass, and the floors to compare them with (write(2) of as many bytes
// in 256 KiB blocks, the same with an fsync as `dd bs=256K conv=fsync` does,
// a plain read of the file, two threads writing a new grid's every cell as
// a load's reading threads do). The steps run in interleaved rounds, so a busy
// moment of the machine touches all of them alike; each figure is the median
// with the least and the most. Prints figures; it asserts nothing.
//
//   map_benchmark [--size N] [--dir FOLDER] [--runs R] [--pause SECONDS] [--keep]
//   map_benchmark --load-only FILE   (one load; prints seconds, peak MiB and phases)
//   map_benchmark --touch-only N     (two threads write every cell of a new N x N grid; prints seconds)
//   map_benchmark --save-only FILE OUT  (FILE loaded, then saved to OUT as the editor's Save does; prints seconds)
//
// Last come tlvtool's commands on the same map, each in its own process with
// its peak memory: check, diff, resize, merge (of one size, and with a side
// resized), copy, new, render --cell 1 and textconv, with each one's ratio to
// its floor in the same run (check: diff of the map against a copy; copy and
// resize: read + durable write; new: durable write; render and textconv:
// check).
#include "mapfile/CellsNotKept.h"
#include "mapfile/MapFileIO.h"
#include "mapfile/MapReader.h"
#include "mapfile/MapWriter.h"
#include "mapdata/TMapData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace talvor;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double PeakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// A realistic mix: border walls, wall blocks with textures, floor with a few
// power-ups, spawns, lava, ice and the rest.
void FillRealistic(TileGrid& grid)
{
    std::uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    TTile* cells = grid.Data();
    for (std::size_t i = 0; i < grid.CellCount(); ++i) {
        TTile& t = cells[i];
        const std::uint32_t r = next();
        if (t.Wall)
            continue;
        if (r % 100 < 30) {
            t.Wall = true;
            t.TopTexture = static_cast<std::int32_t>(r % 12);
            t.NorthTexture = static_cast<std::int32_t>((r >> 4) % 12);
            t.SouthTexture = t.NorthTexture;
            t.EastTexture = static_cast<std::int32_t>((r >> 8) % 12);
            t.WestTexture = t.EastTexture;
            t.Indes = (r >> 12) % 4 == 0;
            t.Invis = (r >> 14) % 16 == 0;
        } else {
            t.TopTexture = static_cast<std::int32_t>(r % 12);
            if ((r >> 4) % 50 == 0) {
                t.PowerType = static_cast<std::int32_t>(1 + (r >> 10) % 17);
                t.Power = true;
            }
            t.Spawn = (r >> 6) % 200 == 0;
            t.Lava = (r >> 7) % 40 == 0;
            t.Ice = (r >> 9) % 40 == 0;
            t.Team = (r >> 11) % 2;
        }
    }
}

// Figures of one step over the rounds: "median [min–max]".
class Series {
public:
    void Add(double value) { Values.push_back(value); }
    bool Empty() const { return Values.empty(); }
    double Median() const
    {
        std::vector<double> sorted = Values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Min() const { return *std::min_element(Values.begin(), Values.end()); }
    double Max() const { return *std::max_element(Values.begin(), Values.end()); }
    std::string Text() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "%6.3f s [%.3f–%.3f]", Median(), Min(), Max());
        return text;
    }

private:
    std::vector<double> Values;
};

void Die(const char* what, const std::string& path)
{
    std::fprintf(stderr, "%s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

void WriteAll(int fd, const char* data, std::size_t n, const std::string& path)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            Die("write", path);
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

// The floor for a save: write(2) of as many bytes in 256 KiB blocks (the
// fastest block size on the development machines; 4 MiB blocks are several
// times slower there), with an fsync when `durable`.
double PlainWrite(const std::string& path, std::uint64_t bytes, bool durable)
{
    std::vector<char> block(256u << 10, 'x');
    ::unlink(path.c_str());
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die("open", path);
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        WriteAll(fd, block.data(), n, path);
        left -= n;
    }
    if (durable && ::fsync(fd) != 0)
        Die("fsync", path);
    ::close(fd);
    const double t = Seconds(start);
    ::unlink(path.c_str());
    return t;
}

// `dd if=FROM of=TO bs=256K conv=fsync`: the floor for a durable save of
// the same bytes. TO is made new, or, when `replace`, is the previous copy:
// as a save that replaces a map, it then frees the old file's blocks too
// (which costs seconds on a file system mounted with online discard).
double CopyDurably(const std::string& from, const std::string& to, bool replace)
{
    std::vector<char> block(256u << 10);
    if (!replace)
        ::unlink(to.c_str());
    const auto start = Clock::now();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        Die("open", to);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0)
            Die("read", from);
        if (n == 0)
            break;
        WriteAll(out, block.data(), static_cast<std::size_t>(n), to);
    }
    if (::fsync(out) != 0)
        Die("fsync", to);
    ::close(in);
    ::close(out);
    return Seconds(start);
}

double PlainRead(const std::string& path)
{
    std::vector<char> block(1u << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto start = Clock::now();
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    const double t = Seconds(start);
    ::close(fd);
    return t;
}

// Child mode: read the file as LoadMapFromPath does and print the total
// seconds, the peak MiB, whether it ended early and the phases.
int LoadOnly(const std::string& path)
{
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        Die("open", path);
    MapReadPhases phases;
    MapReadOptions options;
    options.Phases = &phases;
    MapReadResult result = ReadMapFile(FdBytes(fd, path, static_cast<std::uint64_t>(info.st_size)), nullptr, options);
    const double t = Seconds(start);
    ::close(fd);
    std::printf("%f %f %d %f %f %f %f %f %f\n", t, PeakMiB(), result.EarlyEnd ? 1 : 0, phases.Header, phases.Grid,
                phases.Split, phases.Head, phases.Tail, phases.Done);
    return 0;
}

// Child mode: the editor's Save of a loaded map, alone: the durable save and
// the look for cells the file cannot keep. Prints the seconds.
int SaveOnly(const std::string& path, const std::string& out)
{
    MapReadResult loaded = LoadMapFromPath(path);
    const auto start = Clock::now();
    const MapFileContents& map = loaded.Map;
    SaveMapToPath(out, MapFileView{map.Name, map.Textures, map.CaptureTheFlag, map.Tiles});
    const CellsNotKept notKept = FindCellsNotKept(map.Tiles);
    std::printf("%f %llu\n", Seconds(start),
                static_cast<unsigned long long>(notKept.PowerUpsWithoutKind.Count + notKept.KindsWithoutPowerUp.Count));
    return 0;
}

// Child mode: the part of a load the system does, taken alone: a new grid
// (untouched, as a load makes it) whose every cell two threads write, each
// its half. Prints the seconds.
int TouchOnly(std::int32_t size)
{
    const auto start = Clock::now();
    TileGrid grid = TileGrid::CreateZeroed(size, size);
    const std::size_t half = grid.CellCount() / 2;
    TTile wall;
    wall.Wall = true;
    auto fill = [&](std::size_t from, std::size_t to) { std::fill(grid.Data() + from, grid.Data() + to, wall); };
    std::thread other(fill, half, grid.CellCount());
    fill(0, half);
    other.join();
    std::printf("%f\n", Seconds(start));
    return 0;
}

// The seconds a child run of this program prints first; a negative value
// when it fails.
double ChildSeconds(const std::string& command)
{
    FILE* child = ::popen(command.c_str(), "r");
    double t = -1;
    if (!child || std::fscanf(child, "%lf", &t) != 1)
        t = -1;
    if (child)
        ::pclose(child);
    return t;
}

// One load in a fresh process, with its phases.
struct LoadFigures {
    Series Total, Header, Grid, Split, Head, Tail, Done;
    double Peak = 0;

    bool Run(const std::string& self, const std::string& file)
    {
        const std::string command = "'" + self + "' --load-only '" + file + "'";
        FILE* child = ::popen(command.c_str(), "r");
        double t = 0, peak = 0, header = 0, grid = 0, split = 0, head = 0, tail = 0, done = 0;
        int early = 0;
        const bool read = child
            && std::fscanf(child, "%lf %lf %d %lf %lf %lf %lf %lf %lf", &t, &peak, &early, &header, &grid, &split, &head,
                           &tail, &done) == 9;
        if (child)
            ::pclose(child);
        if (!read)
            return false;
        Total.Add(t);
        Header.Add(header);
        Grid.Add(grid);
        Split.Add(split);
        Head.Add(head);
        Tail.Add(tail);
        Done.Add(done);
        Peak = std::max(Peak, peak);
        return true;
    }

    void Print(const char* title, double mb, double gridMiB) const
    {
        std::printf("%-34s %s  %5.0f MB/s  peak %.0f MiB (grid + %.0f MiB)\n", title, Total.Text().c_str(),
                    mb / Total.Median(), Peak, Peak - gridMiB);
        std::printf("    phases (s from start, medians): header %.3f  grid %.3f  split %.3f  head %.3f  tail %.3f"
                    "  done %.3f\n",
                    Header.Median(), Grid.Median(), Split.Median(), Head.Median(), Tail.Median(), Done.Median());
    }
};

} // namespace

// tlvtool on the largest map, beside load and save: check; diff of the map
// against a copy with one cell in 9973 changed, and of the file the rounds
// saved (before Paste All Walls retextured every wall) against that copy;
// resize to the same size around the middle with a ring; and merge of two
// branches of the map that each changed one cell, beside diff of the two,
// and the same merge with THEIRS one row shorter (cut about the middle, so
// that the merge must find where the resize put the map), each in its own
// process, with its peak memory.
namespace {

struct ToolFigures {
    Series Time;
    double PeakMiB = 0;
    int Status = -1;

    void Run(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TLVTOOL_PATH));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        rusage usage {};
        ::wait4(child, &status, 0, &usage);
        Time.Add(Seconds(start));
        PeakMiB = std::max(PeakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
        Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Print(const char* title) const
    {
        std::printf("%-34s %s  peak %.0f MiB  exit %d\n", title, Time.Text().c_str(), PeakMiB, Status);
    }
};

// `readFloor` and `durableFloor`: the same run's medians of `cat FILE` and
// of `dd bs=256K conv=fsync` of the file, which copy, resize and new are
// held against.
void ToolBenchmark(TMapData& map, const MapFileView& view, const std::string& file, int runs, bool keep,
                   double readFloor, double durableFloor)
{
    const std::string pasted = file + ".pasted.tlv", changed = file + ".new.tlv", resized = file + ".resized.tlv";
    const std::string ours = file + ".ours.tlv", theirs = file + ".theirs.tlv", merged = file + ".merged.tlv";
    const std::string shorter = file + ".theirs-shorter.tlv";
    SaveMapToPath(pasted, view);
    TTile* cells = map.Tiles.Data();
    // Two designers' branches of the pasted map, each with one cell changed.
    for (const auto& [side, at] : {std::pair{ours, 3}, std::pair{theirs, 7}}) {
        TTile& cell = cells[map.Tiles.CellCount() / 10 * static_cast<std::size_t>(at)];
        const TTile was = cell;
        cell.TopTexture += 1;
        SaveMapToPath(side, view);
        cell = was;
    }
    for (std::size_t i = 0; i < map.Tiles.CellCount(); i += 9973)
        cells[i].TopTexture += 1;
    SaveMapToPath(changed, view);
    const std::string width = std::to_string(map.MapWidth), height = std::to_string(map.MapHeight);
    // The grid goes back first: each command makes or reads its own.
    map.MapWidth = map.MapHeight = 10;
    map.ResetGrid();
    ToolFigures check, diff, diffWalls, resize, diffSides, merge, mergeResized, cut, copy, made, render, textconv;
    const std::string copied = file + ".copied.tlv", image = file + ".png";
    cut.Run({"resize", theirs, shorter, width, std::to_string(std::stoi(height) - 1), "--anchor", "center"});
    for (int r = 0; r < runs; ++r) {
        check.Run({"check", file});
        diff.Run({"diff", pasted, changed, "--limit", "100"});
        diffWalls.Run({"diff", file, changed, "--limit", "100"});
        resize.Run({"resize", file, resized, width, height, "--anchor", "center", "--ring"});
        diffSides.Run({"diff", ours, theirs});
        merge.Run({"merge", pasted, ours, theirs, "-o", merged});
        mergeResized.Run({"merge", pasted, ours, shorter, "-o", merged});
        copy.Run({"copy", file, copied});
        made.Run({"new", width, height, copied});
        render.Run({"render", file, image, "--cell", "1"});
        textconv.Run({"textconv", file});
    }
    check.Print("tlvtool check");
    diff.Print("tlvtool diff (1 cell in 9973)");
    diffWalls.Print("tlvtool diff (and every wall)");
    resize.Print("tlvtool resize, centred, --ring");
    diffSides.Print("tlvtool diff OURS THEIRS");
    merge.Print("tlvtool merge (1 cell a side)");
    std::printf("%-34s %.2f x diff OURS THEIRS (medians)\n", "merge", merge.Time.Median() / diffSides.Time.Median());
    copy.Print("tlvtool copy");
    made.Print("tlvtool new, the same size");
    render.Print("tlvtool render --cell 1");
    textconv.Print("tlvtool textconv (to /dev/null)");
    std::printf("%-34s %.2f x diff (1 cell in 9973)\n", "check", check.Time.Median() / diff.Time.Median());
    std::printf("%-34s %.2f x read + durable write (%.2f s)\n", "copy", copy.Time.Median() / (readFloor + durableFloor),
                readFloor + durableFloor);
    std::printf("%-34s %.2f x read + durable write\n", "resize", resize.Time.Median() / (readFloor + durableFloor));
    std::printf("%-34s %.2f x durable write (%.2f s)\n", "new", made.Time.Median() / durableFloor, durableFloor);
    std::printf("%-34s %.2f x check\n", "render --cell 1", render.Time.Median() / check.Time.Median());
    std::printf("%-34s %.2f x check\n", "textconv", textconv.Time.Median() / check.Time.Median());
    mergeResized.Print("tlvtool merge, THEIRS a row shorter");
    std::printf("%-34s %.2f x the same-size merge (medians)\n", "merge, THEIRS resized",
                mergeResized.Time.Median() / merge.Time.Median());
    if (!keep) {
        for (const std::string& path : {pasted, changed, ours, theirs})
            ::unlink(path.c_str());
    }
    ::unlink(resized.c_str());
    ::unlink(merged.c_str());
    ::unlink(shorter.c_str());
    ::unlink(copied.c_str());
    ::unlink(image.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::int32_t size = 9999;
    std::string dir = "/tmp";
    int runs = 6;
    int pause = 12;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--load-only" && i + 1 < argc)
            return LoadOnly(argv[++i]);
        if (arg == "--save-only" && i + 2 < argc)
            return SaveOnly(argv[i + 1], argv[i + 2]);
        if (arg == "--touch-only" && i + 1 < argc)
            return TouchOnly(static_cast<std::int32_t>(std::atoi(argv[++i])));
        if (arg == "--size" && i + 1 < argc)
            size = std::atoi(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--pause" && i + 1 < argc)
            pause = std::max(0, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: map_benchmark [--size N] [--dir FOLDER] [--runs R] [--pause SECONDS] [--keep]\n"
                                 "       map_benchmark --load-only FILE\n"
                                 "       map_benchmark --touch-only N\n");
            return 1;
        }
    }
    if (!IsValidMapExtent(size)) {
        std::fprintf(stderr, "map_benchmark: --size must be 1 to 9999\n");
        return 1;
    }
    const std::string file = dir + "/talvor-bench.tlv";
    const double gridMiB = static_cast<double>(TileGrid::BytesFor(size, size)) / 1048576.0;
    std::printf("map %d x %d, %zu cells, grid %.0f MiB; %d interleaved rounds, median [min–max]\n", size, size,
                static_cast<std::size_t>(size) * static_cast<std::size_t>(size), gridMiB, runs);

    TMapData map;
    Series reset;
    for (int r = 0; r < runs; ++r) {
        map.MapWidth = 10;
        map.MapHeight = 10;
        map.ResetGrid();
        map.MapWidth = size;
        map.MapHeight = size;
        const auto start = Clock::now();
        map.ResetGrid();
        reset.Add(Seconds(start));
    }
    std::printf("%-34s %s  peak %.0f MiB\n", "ResetGrid", reset.Text().c_str(), PeakMiB());
    {
        const auto start = Clock::now();
        FillRealistic(map.Tiles);
        std::printf("(fill realistic map %.3f s, first touch of the grid)\n", Seconds(start));
    }

    const std::string name = "Benchmark";
    const TextureList textures = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp",
                                   "g.bmp", "h.bmp", "i.bmp", "j.bmp", "k.bmp", "l.bmp"};
    const MapFileView view{name, textures, true, map.Tiles};
    Series save, flush, plain, durable, plainDurable, plainReplace, cat;
    LoadFigures fresh, recycled;
    Series touchFresh, touchRecycled;
    std::uint64_t bytes = 0;
    for (int r = 0; r < runs; ++r) {
        ::unlink(file.c_str());
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            Die("open", file);
        FdSink sink(fd, file);
        auto start = Clock::now();
        WriteMapFile(sink, view);
        save.Add(Seconds(start));
        start = Clock::now();
        ::fsync(fd);
        flush.Add(Seconds(start));
        ::close(fd);
        bytes = FileSize(file);
        plain.Add(PlainWrite(file + ".plain", bytes, false));

        start = Clock::now();
        SaveMapToPath(file, view);
        durable.Add(Seconds(start));
        plainDurable.Add(CopyDurably(file, file + ".copy", false));
        plainReplace.Add(CopyDurably(file, file + ".copy", true));
        ::unlink((file + ".copy").c_str());

        cat.Add(PlainRead(file));
        // "Fresh": after a pause, as the system hands memory out after a
        // while; "recycled": right after a process freed as much.
        ::sleep(static_cast<unsigned>(pause));
        if (!fresh.Run(argv[0], file) || !recycled.Run(argv[0], file)) {
            std::fprintf(stderr, "load child failed\n");
            return 1;
        }
        // The system's part of each load alone, in the same two states.
        const std::string touch = "'" + std::string(argv[0]) + "' --touch-only " + std::to_string(size);
        touchRecycled.Add(ChildSeconds(touch));
        ::sleep(static_cast<unsigned>(pause));
        touchFresh.Add(ChildSeconds(touch));
        std::fprintf(stderr, "round %d of %d done\n", r + 1, runs);
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("file %.0f MB\n", mb);
    std::printf("%-34s %s  %5.0f MB/s\n", "Save (format and write)", save.Text().c_str(), mb / save.Median());
    std::printf("%-34s %s  %5.0f MB/s  save / floor %.2f\n", "  floor: write(2), 256 KiB blocks", plain.Text().c_str(),
                mb / plain.Median(), save.Median() / plain.Median());
    std::printf("%-34s %s\n", "  then fsync", flush.Text().c_str());
    std::printf("%-34s %s  %5.0f MB/s\n", "Durable save (SaveMapToPath)", durable.Text().c_str(), mb / durable.Median());
    std::printf("%-34s %s  %5.0f MB/s  save / floor %.2f\n", "  floor: dd bs=256K conv=fsync", plainDurable.Text().c_str(),
                mb / plainDurable.Median(), durable.Median() / plainDurable.Median());
    std::printf("%-34s %s  %5.0f MB/s  save / floor %.2f\n", "  the same over the old copy", plainReplace.Text().c_str(),
                mb / plainReplace.Median(), durable.Median() / plainReplace.Median());
    fresh.Print("Load, fresh (new process)", mb, gridMiB);
    std::printf("%-34s %s\n", "  floor: first touch of the grid", touchFresh.Text().c_str());
    recycled.Print("Load, recycled (new process)", mb, gridMiB);
    std::printf("%-34s %s\n", "  floor: first touch of the grid", touchRecycled.Text().c_str());
    std::printf("%-34s %s  %5.0f MB/s\n", "  floor: read (cat FILE)", cat.Text().c_str(), mb / cat.Median());

    Series walls;
    map.ClipboardTile = TTile{};
    map.ClipboardTile.Wall = true;
    map.ClipboardTile.TopTexture = 3;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        map.PasteAllWalls();
        walls.Add(Seconds(start));
    }
    std::printf("%-34s %s\n", "Paste All Walls pass", walls.Text().c_str());
    ToolBenchmark(map, view, file, runs, keep, cat.Median(), plainDurable.Median());
    if (keep)
        std::printf("kept %s\n", file.c_str());
    else
        ::unlink(file.c_str());
    return 0;
}
