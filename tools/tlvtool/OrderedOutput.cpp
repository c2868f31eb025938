/*
 * Worker threads put text into their file's slot under one lock, and WriteAll empties the slots in
 * file order. One condition variable serves both sides: it tells the writer of new text or a
 * finished file, and tells waiting workers that a slot was emptied. Finish must be called for each
 * file, or WriteAll waits on it for good.
 */
#include "OrderedOutput.h"

#include "ToolSupport.h"

namespace talvor {

OrderedOutput::OrderedOutput(std::size_t files) : Slots(files) {}

void OrderedOutput::Write(std::size_t file, std::FILE* stream, std::string text)
{
    std::unique_lock lock(Lock);
    Slot& slot = Slots[file];
    // An empty slot takes a text of any size, so one longer than HeldBytes does not wait forever.
    Changed.wait(lock, [&] { return slot.Bytes == 0 || slot.Bytes + text.size() <= HeldBytes; });
    slot.Bytes += text.size();
    slot.Pieces.push_back({stream, std::move(text)});
    Changed.notify_all();
}

void OrderedOutput::Finish(std::size_t file)
{
    std::lock_guard lock(Lock);
    Slots[file].Done = true;
    Changed.notify_all();
}

void OrderedOutput::WriteAll()
{
    for (Slot& slot : Slots) {
        for (;;) {
            std::vector<Piece> pieces;
            bool done = false;
            {
                std::unique_lock lock(Lock);
                Changed.wait(lock, [&] { return slot.Done || !slot.Pieces.empty(); });
                // Taken under the lock but written without it, so workers can add text during slow
                // output.
                pieces.swap(slot.Pieces);
                slot.Bytes = 0;
                done = slot.Done;
            }
            Changed.notify_all();
            for (const Piece& piece : pieces) {
                // Standard output is buffered and standard error is not:
                // what a file printed on the one comes out before what it
                // prints on the other.
                if (piece.Stream == stderr)
                    std::fflush(stdout);
                WriteText(piece.Stream, piece.Text);
            }
            // If the last pieces came together with Done, one more round finds the slot empty and
            // ends the file.
            if (done && pieces.empty())
                break;
        }
    }
}

void OutputBlocks::Add(const std::string& text)
{
    Text += text;
    if (Text.size() >= (std::size_t{1} << 16))
        Flush();
}

void OutputBlocks::Flush()
{
    if (!Text.empty())
        Output.Write(File, Stream, std::move(Text));
    // A moved-from string may hold anything, so it is emptied before reuse.
    Text.clear();
}

} // namespace talvor
