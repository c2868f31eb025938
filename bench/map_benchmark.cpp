// Measures the largest map's costs: reset, save, load (in a fresh process),
// the Paste All Walls pass, and the floors to compare them with (a plain
// write(2) of as many bytes, a plain read of the file). Prints figures; it
// asserts nothing.
//
//   map_benchmark [--size N] [--dir FOLDER] [--runs R] [--keep]
//   map_benchmark --load-only FILE   (one load; prints seconds and peak MiB)
#include "MapFileIO.h"
#include "MapReader.h"
#include "MapWriter.h"
#include "TMapData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

double PlainWrite(const std::string& path, std::uint64_t bytes)
{
    std::vector<char> block(4u << 20, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto start = Clock::now();
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
            std::perror("write");
            std::exit(1);
        }
        left -= n;
    }
    const double t = Seconds(start);
    ::close(fd);
    ::unlink(path.c_str());
    return t;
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

// Child mode: load the file and print "seconds peakMiB".
int LoadOnly(const std::string& path)
{
    const auto start = Clock::now();
    MapReadResult result = LoadMapFromPath(path);
    const double t = Seconds(start);
    std::printf("%f %f %d\n", t, PeakMiB(), result.EarlyEnd ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::int32_t size = 9999;
    std::string dir = "/tmp";
    int runs = 3;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--load-only" && i + 1 < argc)
            return LoadOnly(argv[++i]);
        if (arg == "--size" && i + 1 < argc)
            size = std::atoi(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: map_benchmark [--size N] [--dir FOLDER] [--runs R] [--keep]\n"
                                 "       map_benchmark --load-only FILE\n");
            return 1;
        }
    }
    const std::string file = dir + "/talvor-bench.tlv";
    const double gridMiB = static_cast<double>(TileGrid::BytesFor(size, size)) / 1048576.0;
    std::printf("map %d x %d, %zu cells, grid %.0f MiB, %d runs (medians)\n", size, size,
                static_cast<std::size_t>(size) * size, gridMiB, runs);

    TMapData map;
    std::vector<double> reset;
    for (int r = 0; r < runs; ++r) {
        map.MapWidth = 10;
        map.MapHeight = 10;
        map.ResetGrid();
        map.MapWidth = size;
        map.MapHeight = size;
        const auto start = Clock::now();
        map.ResetGrid();
        reset.push_back(Seconds(start));
    }
    std::printf("ResetGrid                 %8.3f s                 peak %7.0f MiB\n", Median(reset), PeakMiB());
    {
        const auto start = Clock::now();
        FillRealistic(map.Tiles);
        std::printf("(fill realistic map       %8.3f s, first touch of the grid)\n", Seconds(start));
    }

    const std::string name = "Benchmark";
    const TextureList textures = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp",
                                   "g.bmp", "h.bmp", "i.bmp", "j.bmp", "k.bmp", "l.bmp"};
    const MapFileView view{name, textures, true, map.Tiles};
    std::vector<double> save, flush, plain;
    std::uint64_t bytes = 0;
    for (int r = 0; r < runs; ++r) {
        ::unlink(file.c_str());
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        FdSink sink(fd, file);
        auto start = Clock::now();
        WriteMapFile(sink, view);
        save.push_back(Seconds(start));
        start = Clock::now();
        ::fsync(fd);
        flush.push_back(Seconds(start));
        ::close(fd);
        bytes = FileSize(file);
        plain.push_back(PlainWrite(file + ".plain", bytes));
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("file                      %8.0f MB\n", mb);
    std::printf("Save (format and write)   %8.3f s  %7.0f MB/s  peak %7.0f MiB\n", Median(save), mb / Median(save), PeakMiB());
    std::printf("  flush to disk           %8.3f s\n", Median(flush));
    std::printf("  plain write(2) floor    %8.3f s  %7.0f MB/s   ratio %.2f\n", Median(plain), mb / Median(plain),
                Median(save) / Median(plain));
    {
        const auto start = Clock::now();
        SaveMapToPath(file, view);
        std::printf("SaveMapToPath (all, with flush and rename) %.3f s\n", Seconds(start));
    }

    std::vector<double> load, cat;
    double loadPeak = 0;
    for (int r = 0; r < runs; ++r) {
        cat.push_back(PlainRead(file));
        std::string command = std::string("'") + argv[0] + "' --load-only '" + file + "'";
        FILE* child = ::popen(command.c_str(), "r");
        double t = 0, peak = 0;
        int early = 0;
        if (!child || std::fscanf(child, "%lf %lf %d", &t, &peak, &early) != 3) {
            std::fprintf(stderr, "load child failed\n");
            return 1;
        }
        ::pclose(child);
        load.push_back(t);
        loadPeak = std::max(loadPeak, peak);
    }
    std::printf("Load (fresh process)      %8.3f s  %7.0f MB/s  peak %7.0f MiB (grid %.0f MiB + %.0f MiB)\n",
                Median(load), mb / Median(load), loadPeak, gridMiB, loadPeak - gridMiB);
    std::printf("  plain read floor (cat)  %8.3f s  %7.0f MB/s   ratio %.2f\n", Median(cat), mb / Median(cat),
                Median(load) / Median(cat));

    std::vector<double> walls;
    map.ClipboardTile = TTile{};
    map.ClipboardTile.Wall = true;
    map.ClipboardTile.TopTexture = 3;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        map.PasteAllWalls();
        walls.push_back(Seconds(start));
    }
    std::printf("Paste All Walls pass      %8.3f s\n", Median(walls));
    if (keep)
        std::printf("kept %s\n", file.c_str());
    else
        ::unlink(file.c_str());
    return 0;
}
