// Times the window's own commands on the largest map, offscreen: Change Size
// to 9999 x 9999, (with --file) Load and Save of a map file through the
// handlers, and (with --textures N) a map with N texture names: loading it
// into the five texture lists, opening a list, saving it. Prints figures;
// asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen window_benchmark [--file MAP.tlv] [--textures N] [--runs R]
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"
#include "mapfile/MapFileIO.h"
#include "toolkit/TestHooks.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Step>
double TimeIt(Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents(); // include the repaint it asked for
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The longest time the event loop went without running a zero-interval
// timer while `step` ran: how long the window could not respond.
template <typename Step>
double WorstGap(Step step)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 worst = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        worst = std::max(worst, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    timer.start();
    sinceTick.restart();
    step();
    worst = std::max(worst, sinceTick.nsecsElapsed()); // the stretch up to the end
    return static_cast<double>(worst) / 1e9;
}

// The memory the process holds now, from /proc/self/statm.
long ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// A 10 x 10 map with `count` texture names of 7 bytes ("t000001" ...): the
// time to load it through the window (the file is read beside the event loop,
// the names then go into the five lists at once), the longest the window went
// without handling events, the time to open a list and to save the map.
void BenchTextureNames(int count, int runs)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "t%06d", i % 1000000);
        names.emplace_back(name);
    }
    const std::string path = "window_benchmark_textures.tlv", copy = path + ".saved";
    {
        const talvor::TileGrid grid = talvor::TileGrid::CreateReset(10, 10);
        talvor::SaveMapToPath(path, talvor::MapFileView{"Textures", talvor::TextureList(names), false, grid});
    }
    TestHooks.FileDialogs = [&](TFileDialog& d) {
        d.FileName = d.Kind == TFileDialog::TKind::Open ? path : copy;
        return true;
    };
    Form1->ComboBoxTop->Items()->Clear();
    const long memoryBefore = ResidentMegabytes();
    std::vector<double> fill, load, gap, open, save;
    const int dialogsBefore = TestHooks.ProgressDialogsShown;
    for (int r = 0; r < runs; ++r) {
        Form1->ComboBoxTop->Items()->Clear();
        fill.push_back(TimeIt([&] { Form1->ComboBoxTop->Items()->Assign(names); }));
        Form1->ComboBoxTop->Items()->Clear();
        load.push_back(TimeIt([] { Form1->Load1->Click(); }));
        gap.push_back(WorstGap([] { Form1->Load1->Click(); }));
        auto* list = static_cast<QComboBox*>(Form1->ComboBoxTop->Widget());
        list->setCurrentIndex(count / 2);
        open.push_back(TimeIt([list] { list->showPopup(); }));
        list->hidePopup();
        save.push_back(TimeIt([] { Form1->Save1->Click(); }));
    }
    std::remove(path.c_str());
    std::remove(copy.c_str());
    std::printf("%d texture names (%.1f MB file) into the five lists (runs: %d)\n", count, 9.0 * count / 1e6, runs);
    std::printf("  fill the shared list from memory      %.3f s\n", Median(fill));
    std::printf("  Load through the window                %.3f s, worst event-loop gap %.0f ms, progress dialogs %d\n",
                Median(load), 1000 * Median(gap), TestHooks.ProgressDialogsShown - dialogsBefore);
    std::printf("  open a list at its middle entry        %.3f s\n", Median(open));
    std::printf("  Save through the window                %.3f s\n", Median(save));
    std::printf("  lists hold %d names each; the process holds %ld MB more than with empty lists\n",
                Form1->ComboBoxWest->Count(), ResidentMegabytes() - memoryBefore);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string file;
    int runs = 3;
    int textures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--file" && i + 1 < argc)
            file = argv[++i];
        else if (arg == "--textures" && i + 1 < argc)
            textures = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    TApplication application;
    application.Initialize(argc, argv);
    TestHooks.Messages = [](const std::string&, const std::string& text, bool) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    };
    application.CreateForm(Form1);
    Form1->Show();
    QApplication::processEvents();

    std::vector<double> grow, shrink;
    for (int r = 0; r < runs; ++r) {
        Form1->EditX->SetText("9999");
        Form1->EditY->SetText("9999");
        grow.push_back(TimeIt([] { Form1->BitBtn1->Click(); }));
        Form1->EditX->SetText("10");
        Form1->EditY->SetText("10");
        shrink.push_back(TimeIt([] { Form1->BitBtn1->Click(); }));
    }
    std::printf("Change Size 10 x 10 -> 9999 x 9999   %.3f s (median of %d)\n", Median(grow), runs);
    std::printf("Change Size 9999 x 9999 -> 10 x 10   %.3f s\n", Median(shrink));

    if (!file.empty()) {
        std::vector<double> load, save, loadGap, saveGap, plainLoad, plainSave;
        const std::string copy = file + ".saved";
        TestHooks.FileDialogs = [&](TFileDialog& d) {
            d.FileName = d.Kind == TFileDialog::TKind::Open ? file : copy;
            return true;
        };
        const int dialogsBefore = TestHooks.ProgressDialogsShown;
        for (int r = 0; r < runs; ++r) {
            // The file layer alone, as the window did before the work moved
            // off its thread.
            // Alternate which goes first: the first to take the memory pays
            // for the system handing it out.
            if (r % 2) {
                plainLoad.push_back(TimeIt([&] { talvor::LoadMapFromPath(file); }));
                load.push_back(TimeIt([] { Form1->Load1->Click(); }));
            } else {
                load.push_back(TimeIt([] { Form1->Load1->Click(); }));
                plainLoad.push_back(TimeIt([&] { talvor::LoadMapFromPath(file); }));
            }
            loadGap.push_back(WorstGap([] { Form1->Load1->Click(); }));
            plainSave.push_back(TimeIt([&] {
                const talvor::TextureList names = TextureNames(*Form1->ComboBoxNorth->Items());
                talvor::SaveMapToPath(copy, talvor::MapFileView{Form1->Edit2->Text(), names, Form1->CaptureTheFlag,
                                                                Form1->Tiles});
            }));
            save.push_back(TimeIt([] { Form1->Save1->Click(); }));
            saveGap.push_back(WorstGap([] { Form1->Save1->Click(); }));
        }
        std::remove(copy.c_str());
        std::printf("Load: file layer alone               %.3f s\n", Median(plainLoad));
        std::printf("Load through the window (background) %.3f s (%+.1f%%), worst event-loop gap %.0f ms\n",
                    Median(load), 100.0 * (Median(load) / Median(plainLoad) - 1), 1000 * Median(loadGap));
        std::printf("Save: file layer alone               %.3f s (with flush to disk)\n", Median(plainSave));
        std::printf("Save through the window (background) %.3f s (%+.1f%%), worst event-loop gap %.0f ms\n",
                    Median(save), 100.0 * (Median(save) / Median(plainSave) - 1), 1000 * Median(saveGap));
        std::printf("worst gaps of all runs: load %.0f ms, save %.0f ms; progress dialogs shown: %d\n",
                    1000 * *std::max_element(loadGap.begin(), loadGap.end()),
                    1000 * *std::max_element(saveGap.begin(), saveGap.end()), TestHooks.ProgressDialogsShown - dialogsBefore);
    }
    if (textures > 0)
        BenchTextureNames(textures, runs);
    application.DestroyMainForm();
    return 0;
}
