// Times the window's own commands on the largest map, offscreen: Change Size
// to 9999 x 9999, and (with --file) Load and Save of a map file through the
// handlers. Prints figures; asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen window_benchmark [--file MAP.tlv] [--runs R]
#include "Application.h"
#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>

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
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string file;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--file" && i + 1 < argc)
            file = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    TApplication application;
    application.Initialize(argc, argv);
    application.SetExceptionDisplay([](const std::string&, const std::string& text, bool) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    });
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
        std::vector<double> load, save;
        const std::string copy = file + ".saved";
        for (int r = 0; r < runs; ++r) {
            TFileDialog::SetResponder([&](TFileDialog& d) { d.FileName = d.Kind == TFileDialog::TKind::Open ? file : copy; return true; });
            load.push_back(TimeIt([] { Form1->Load1->Click(); }));
            save.push_back(TimeIt([] { Form1->Save1->Click(); }));
        }
        std::remove(copy.c_str());
        std::printf("Load through the window              %.3f s\n", Median(load));
        std::printf("Save through the window              %.3f s (with flush to disk)\n", Median(save));
    }
    application.DestroyMainForm();
    return 0;
}
