// Saves off the frame: what the frame that saves pays for (a capture of the record that shares
// everything unchanged since the last capture) and the worker thread that encodes the capture and
// writes it through SaveLoad's crash-safe replace.
//
//   main thread                          worker thread
//   SaveCapturer::Capture(record)  ->    SaveWorker: newest pending capture -> bytes -> file
//   SaveWorker::Submit(capture)          (captures that arrive while it writes replace each other:
//   SaveWorker::Flush()  waits  <-        only the newest is written)
//
// A capture is immutable once made: the worker reads it while the main thread goes on changing the
// managers' lists. Chat logs and the other growing lists are mirrored: the mirror of a list that only
// grew since the last capture takes the new items alone (in place when the worker holds no capture
// that uses it, otherwise on a copy), so a capture costs what changed, not the whole thread history.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/persistence/SaveRecords.h"

namespace game {

// One save as the worker writes it: the record with its own lists (the managers' lists are not
// shared), and the saved-chapter array kept apart so that an unchanged one is shared between captures.
struct SaveCapture {
    // ChaptersArray is always empty here: the array is `chapters` (null: a null array).
    EntireSaveStructureNSS record;
    std::shared_ptr<const std::vector<ChapterSavedInfo>> chapters;
    std::string path;
};

// Makes captures; main thread only. Keeps the mirrors of the lists it has seen.
class SaveCapturer {
public:
    std::shared_ptr<const SaveCapture> Capture(const EntireSaveStructureNSS& record, const std::string& path);
    // Drops every mirror: the next capture copies the lists anew. For code that changes logged
    // entries in place (a loaded save brought up to the story's renames).
    void Forget();

private:
    template <class T>
    struct Mirror {
        std::weak_ptr<std::vector<T>> live;
        std::shared_ptr<std::vector<T>> frozen;
    };
    template <class T>
    std::shared_ptr<std::vector<T>> Freeze(const std::shared_ptr<std::vector<T>>& live,
                                           std::vector<Mirror<T>>& mirrors);

    std::vector<Mirror<DialogueEntryLogged>> chatLogs;
    std::vector<Mirror<std::string>> textLists;
    std::shared_ptr<const std::vector<ChapterSavedInfo>> chapters;
};

// The capture's BSON bytes (those of the record it was taken from); nothing, with the reason, when
// it cannot be encoded. The Into form reuses the room of `out` (the worker's buffer).
std::optional<std::vector<uint8_t>> EncodeSaveCapture(const SaveCapture& capture, std::string* error);
bool EncodeSaveCaptureInto(const SaveCapture& capture, std::vector<uint8_t>& out, std::string* error);

// The worker: one thread, started on the first Submit, stopped (after its last write) by Stop or
// the destructor.
class SaveWorker {
public:
    // Called on the worker for each capture it writes (encode and the crash-safe write).
    using WriteFunction = std::function<void(const SaveCapture&)>;
    explicit SaveWorker(WriteFunction write);
    ~SaveWorker();
    SaveWorker(const SaveWorker&) = delete;
    SaveWorker& operator=(const SaveWorker&) = delete;

    // Any thread. `capture` becomes the one to write next; one still waiting is dropped (coalesced).
    void Submit(std::shared_ptr<const SaveCapture> capture);
    // Called on the worker with the bytes of a capture, or nothing and the reason.
    using EncodedFunction = std::function<void(std::optional<std::vector<uint8_t>> bytes, std::string error)>;
    // Any thread. Encodes `capture` on the worker once the writes submitted before it are done (or
    // dropped for a newer one), ahead of those submitted after it, and hands the bytes to `done`
    // there. Never coalesced; Stop waits for it.
    void SubmitEncode(std::shared_ptr<const SaveCapture> capture, EncodedFunction done);
    // Waits until every capture submitted before the call is written (or dropped for a newer one
    // that is written). Returns at once when nothing is pending.
    void Flush();
    // Flushes, then ends the thread. Submit starts it again.
    void Stop();

    // Counts, for tests and benchmarks: captures submitted, written, and dropped for newer ones.
    struct Counts {
        uint64_t submitted = 0, written = 0, coalesced = 0;
    };
    Counts GetCounts() const;

private:
    void Run();

    WriteFunction write;
    mutable std::mutex mutex;
    std::condition_variable wake, done;
    std::shared_ptr<const SaveCapture> pending;
    struct EncodeJob {
        std::shared_ptr<const SaveCapture> capture;
        EncodedFunction done;
        uint64_t afterSubmitted = 0;  // the writes submitted before it
    };
    std::vector<EncodeJob> encodes;  // in the order asked, after the pending write
    bool writing = false, stopping = false;
    Counts counts;
    // Submissions handed to the worker (taken or dropped) and finished: Flush waits for the number
    // submitted before it to be finished.
    uint64_t finished = 0;
    std::thread thread;
};

}  // namespace game
