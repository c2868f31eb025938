#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TControl;

// Runs long work (loading or saving a large map) on a worker thread while
// this, the user-interface thread, keeps handling events: the window goes on
// repainting. User input waits until the work is done; once the work has run
// for half a second (TestHooks.ProgressDialogDelayMs) a modal progress dialog
// (percentage, file name, Cancel) appears. Small jobs finish before that and
// show nothing.
class TBackgroundWork {
public:
    // Shared with the worker: it reports progress, and reads whether the user
    // asked to cancel.
    class TProgress {
    public:
        // Called by the work, from any thread; false once cancelled.
        bool Report(std::uint64_t done, std::uint64_t total);
        bool Cancelled() const { return CancelRequested.load(); }
        void Cancel() { CancelRequested.store(true); }
        std::uint64_t Done() const { return DoneSoFar.load(); }
        std::uint64_t Total() const { return TotalKnown.load(); }

    private:
        std::atomic<std::uint64_t> DoneSoFar{0};
        std::atomic<std::uint64_t> TotalKnown{0};
        std::atomic<bool> CancelRequested{false};
    };

    // Runs `work` on a worker thread and returns when it is done; rethrows,
    // on this thread, whatever it raised. The dialog opens over `owner` (the
    // form whose command started the work); `title` and `label` are shown in
    // it ("Loading", "map.tlv").
    static void Run(const TControl* owner, const std::string& title, const std::string& label, const std::function<void(TProgress&)>& work);
};
