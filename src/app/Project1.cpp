// The editor's entry routine: read the command line, start the toolkit,
// create the main window, run until it is closed.
#include "toolkit/Application.h"
#include "app/CommandLine.h"
#include "window/Unit1.h"
#include "mapfile/MapCellStream.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Qt's X11 and Wayland back ends abort without a display; say so instead.
bool DisplayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0 && std::strncmp(platform, "wayland", 7) != 0)
        return true; // offscreen, vnc, ...
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Why the cell named on the command line is not in the map, read from the
// map's header before the window opens; empty when it is, or when the file
// is not a regular file whose header reads (the window's load then says what
// is wrong, or the cell is checked once the map is loaded).
std::string WhyCellIsNotInMap(const std::string& path, const CommandLine::TCell& cell)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    try {
        const talvor::MapCellStream map(path);
        const std::string outside = CellOutsideMapText(cell.X, cell.Y, map.Header().Width, map.Header().Height);
        return outside.empty() ? outside : "\"" + path + "\": " + outside;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

int main(int argc, char** argv)
{
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.Action) {
    case CommandLine::TAction::Help:
        std::fputs(EditorUsage, stdout);
        return 0;
    case CommandLine::TAction::Version:
        std::printf("talvor-editor %s\n", TALVOR_VERSION);
        return 0;
    case CommandLine::TAction::UsageError:
        std::fprintf(stderr, "talvor-editor: %s\n\n%s", line.Error.c_str(), EditorUsage);
        return 1;
    case CommandLine::TAction::Start:
        break;
    }
    if (line.Cell) {
        const std::string outside = WhyCellIsNotInMap(line.MapFile, *line.Cell);
        if (!outside.empty()) {
            std::fprintf(stderr, "talvor-editor: %s\n", outside.c_str());
            return 1;
        }
    }
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "talvor-editor: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Start it from a desktop session, or under a virtual display: xvfb-run talvor-editor\n");
        return 1;
    }
    int qtArgc = 1; // the command line is ours; Qt gets only the program name
    TApplication application;
    try {
        Application->Initialize(qtArgc, argv);
        Application->SetVersion(TALVOR_VERSION);
        Application->CreateForm(Form1);
        if (!line.MapFile.empty()) {
            Form1->Show();
            Application->Dispatch([&line] {
                if (Form1->LoadMapFile(line.MapFile) && line.Cell)
                    Form1->ShowCell(line.Cell->X, line.Cell->Y);
            });
        }
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    Application->DestroyMainForm();
    Form1 = nullptr;
    return 0;
}
