/*
 * Runs a long piece of work on its own thread while the calling thread keeps the window alive. The
 * worker reports through the shared progress object, which the waiting loop reads to update a
 * dialog that appears only after a delay. Run() returns once the work has ended, and an exception
 * from the work is raised again in the caller.
 */
#include "toolkit/BackgroundWork.h"

#include "toolkit/Controls.h"
#include "toolkit/TestHooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <memory>
#include <thread>

// Cancelling is cooperative: the work learns of it from a false result here and has to stop by
// itself.
bool TBackgroundWork::TProgress::Report(std::uint64_t done, std::uint64_t total)
{
    DoneSoFar.store(done);
    TotalKnown.store(total);
    if (TestHooks.CancelWhen && TestHooks.CancelWhen(done, total))
        Cancel();
    return !Cancelled();
}

void TBackgroundWork::Run(const TControl* owner, const std::string& title, const std::string& label,
                          const std::function<void(TProgress&)>& work)
{
    TProgress progress;
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool busyCursor = true;

    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept for
            // the caller.
            failure = std::current_exception();
        }
        // Set after the failure is stored, since the loop stops waiting on this flag.
        finished.store(true);
        // Wake the waiting loop at once.
        QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
    });

    // A steady tick keeps the loop below waking to update the dialog.
    QTimer tick;
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> dialog;
    while (!finished.load()) {
        if (!dialog && clock.elapsed() >= TestHooks.ProgressDialogDelayMs) {
            dialog = std::make_unique<QProgressDialog>(QString::fromStdString(title + " " + label + "..."),
                                                       "Cancel", 0, 1000, owner ? owner->Widget() : nullptr);
            dialog->setWindowTitle(QString::fromStdString(title));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            QObject::connect(dialog.get(), &QProgressDialog::canceled, [&progress] { progress.Cancel(); });
            dialog->show();
            ++TestHooks.ProgressDialogsShown;
            QApplication::restoreOverrideCursor(); // the dialog takes the user's input now
            busyCursor = false;
        }
        if (dialog) {
            const std::uint64_t total = progress.Total();
            const double done = static_cast<double>(progress.Done());
            // The bar runs from 0 to 1000: 3 of 8 gives 375, and an unknown total of 0 stays at 0.
            dialog->setValue(total ? static_cast<int>(1000.0 * done / static_cast<double>(total)) : 0);
            if (progress.Cancelled())
                dialog->setLabelText(QString::fromStdString("Cancelling " + label + "..."));
        }
        // Until the dialog is up, the user's clicks and keys wait; the
        // window still repaints.
        QApplication::processEvents((dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents)
                                    | QEventLoop::WaitForMoreEvents);
    }
    // After the join nothing else touches the progress or the failure, so both can be used without
    // a lock.
    worker.join();
    dialog.reset();
    // The override cursor is a stack, so it is popped here only if the dialog has not done so.
    if (busyCursor)
        QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
}
