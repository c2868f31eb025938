// The editor's entry routine: start the toolkit, create the main window, run
// until it is closed.
#include "Application.h"
#include "Unit1.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "talvor-editor: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Start it from a desktop session, or under a virtual display: xvfb-run talvor-editor\n");
        return 1;
    }
    TApplication application;
    try {
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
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
