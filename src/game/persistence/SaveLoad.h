// SaveLoad: the local save file. Gathers the save record from the managers, writes it as BSON through
// a temporary file that replaces the save while the previous one becomes the backup, reads it back
// (falling back to the backup), and puts every manager back into the saved state.
//
// Files, for the single save name "main", in the data directory's "Saves" folder:
//   main_player_nss.save      the save
//   main_player_nss_old.save  the previous save (backup)
//   temp                      the write in progress
// A write is crash-safe: at any moment the save or the backup is a whole, loadable save. The save
// becomes the backup only when it is known to be sound (written by this run, or read and checked);
// a save that cannot be read or does not check out is never overwritten: it is kept aside as
//   main_player_nss.damaged-<date>.save  or  main_player_nss.unreadable-<date>.save
// and, if even that fails, writing is held for the rest of the run.
//
// Static members, main thread only (the writes WriteSaveToDisk hands to the save worker run on its
// thread, under a lock that also guards what the file operations here remember). Nothing throws: failures are logged and reported as
// "error_encountered" through the error reporter (the analytics manager once the hub has one).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"
#include "game/persistence/SaveBson.h"
#include "game/persistence/SaveRecords.h"
#include "game/persistence/SaveWorker.h"
#include "game/persistence/VariableSnapshots.h"

namespace game {

// What reading one save file found.
enum class SaveFileCondition {
    Missing,     // no such file (or folder)
    Sound,       // decodes completely and its checksum (when it has one) matches
    Flawed,      // a save document, but fields of the wrong type or a checksum that does not match
    Damaged,     // not a save document at all
    Unreadable,  // exists but is no file that can be read (a folder or a special file, too large)
    DiskFailed,  // a file whose reading failed (open, read or close errors that persisted over retries):
                 // the disk's fault, not its bytes', so it is never moved aside for it
};
// What the last Load found and did, for the hub's start and the player's message.
struct SaveLoadOutcome {
    enum class Kind {
        NoSave,            // neither file exists: a new game, nothing to say
        Loaded,            // the save loaded
        LoadedFromBackup,  // the save was missing or unsound, the backup loaded
        Recovered,         // neither was sound; what decoded of one of them was loaded
        Unreadable,        // files exist but nothing could be read: the player decides what happens
    };
    Kind kind = Kind::NoSave;
    SaveFileCondition save = SaveFileCondition::Missing, backup = SaveFileCondition::Missing;
    std::vector<std::string> keptAside;  // where unsound files were moved
    std::string detail;                  // what went wrong, for the log and the player
    // The disk failed under a file (Unreadable then): both files stay as they are, nothing loads and
    // nothing is written this session (`writingHeld`), so a good save is never passed over.
    bool diskFailed = false;
};

// Bytes of a save encoded for the cloud, filled in once (by the save worker or at once).
class EncodedSave {
public:
    bool Ready() const { return ready.load(std::memory_order_acquire); }
    // Blocks until ready.
    void Wait();
    // Once ready: the bytes, or nothing and `Error()`.
    std::optional<std::vector<uint8_t>>& Bytes() { return bytes; }
    const std::string& Error() const { return error; }
    void Deliver(std::optional<std::vector<uint8_t>> encoded, std::string reason);

private:
    std::mutex mutex;
    std::condition_variable filled;
    std::atomic<bool> ready{false};
    std::optional<std::vector<uint8_t>> bytes;
    std::string error;
};

class SaveLoad {
public:
    static constexpr const char* saveDirectory = "Saves";
    static constexpr const char* baseSaveNameNSS = "_player_nss.save";
    // A record above this many bytes is reported (and still written).
    static constexpr size_t bigSaveBytes = 1048576;
    // Files larger than this are not read at all (a save is a few hundred kilobytes).
    static constexpr uint64_t maxReadBytes = uint64_t{256} << 20;

    // Set when a save is asked for before the game has started; the hub performs one deferred save
    // "main" once it has started, and clears it.
    static inline bool tryToSaveWhenGameLoaded = false;

    using FileCondition = SaveFileCondition;
    using LoadOutcome = SaveLoadOutcome;
    static inline LoadOutcome lastLoadOutcome;
    // True while an unsound save could not be moved out of the way, or the disk failed under the
    // save at start: nothing is written, so it is never overwritten.
    static inline bool writingHeld = false;
    // Whether the last write put the record on disk with every flush done (false after a failed,
    // held or partly done write): a save counts as done only then. With writes on the worker, the
    // last write finished; Flush first to know about the last save asked for.
    static inline std::atomic<bool> lastWriteDone = false;

    // ---- the game's operations (through the hub, GameManager::instance) ----
    // Gathers the record from every manager into the hub's record and writes it. Before the game has
    // started only `tryToSaveWhenGameLoaded` is set.
    static void Save(const std::string& saveName);
    // Writes the hub's record to the save file: on the save worker when writes go there (the frame
    // pays for a capture of what changed), else at once.
    static void WriteSaveToDisk(const std::string& saveName);

    // ---- saves off the frame ----
    // Whether WriteSaveToDisk hands its writes to the worker thread (the game does) or writes at
    // once (the default: tests that read the file right after a save).
    static void SetWriteOnWorker(bool onWorker);
    static bool WritesOnWorker();
    // Waits for the last save asked for to be on disk (or failed); at once when none is on its way.
    // Quitting and going to the background call it (so does the cloud upload when the app leaves).
    // Main thread. Also delivers the reports of the worker's writes.
    static void Flush();
    // Flushes and ends the worker thread (the end of the program); a later save starts it again.
    static void StopWorker();
    // The worker's counts (submitted, written, coalesced), for tests and benchmarks.
    static SaveWorker::Counts WorkerCounts();
    // Captures `data` (sharing what did not change since the last capture) and hands it to the
    // worker, which encodes it and writes it as SaveDataToJSON does. Main thread.
    static void SaveDataToJSONOnWorker(const EntireSaveStructureNSS& data, const std::string& path);
    // The bytes a save of `data` would write, for the cloud upload. With writes on the worker (and
    // not `now`) the frame pays for a capture only: the worker encodes it after the save on its way,
    // and the result is ready some time later (main thread: poll Ready, or Wait). Otherwise the last
    // save is flushed and `data` encoded here: ready on return.
    static std::shared_ptr<EncodedSave> EncodeForUpload(const EntireSaveStructureNSS& data, bool now = false);
    // After logged entries were changed in place (a loaded save brought up to the story): the next
    // capture copies the lists anew instead of taking only what was added.
    static void ForgetCapturedLists();
    // The crash-safe write of bytes already encoded (the worker's second half).
    static void WriteEncoded(std::span<const uint8_t> bytes, const std::string& path);
    // Reads the save (or its backup) into the hub's record, then restores from it; true only if both work.
    static bool Load(const std::string& saveName);
    // Restores every manager from the hub's record (restart point, scalars, lists, threads, story
    // variables, story clock), with fallbacks for a missing position, conversant or displayed thread.
    static bool LaunchFromLoadedSaveNSS();

    // ---- reading the local save ----
    // Reads the save, falling back to the backup when the save is missing or unsound, and then to what
    // decodes of either; touches no manager and no file.
    static bool TryLoadLocalSaveInStructureNSS(std::optional<EntireSaveStructureNSS>& record,
                                               const std::string& saveName);
    // The start-up read: as above, then unsound files (their bytes read and found unusable) are kept
    // aside, so the next save rotates from a good state only, and the outcome is left in
    // `lastLoadOutcome`. When the disk fails under either file nothing is moved and nothing loads.
    // Touches no manager.
    static bool ReadLocalSaveForStart(std::optional<EntireSaveStructureNSS>& record, const std::string& saveName);
    // Reads and classifies one file; `record` holds what decoded (Sound or Flawed). Read errors are
    // retried a few times before the file counts as unreadable.
    static FileCondition ReadSaveFile(const std::string& path, std::optional<EntireSaveStructureNSS>& record,
                                      std::string* detail = nullptr);
    // Moves an unsound file out of the way under a dated name; the new path, or empty (reported).
    static std::string KeepAside(const std::string& path, FileCondition condition);
    // Keeps a copy of a sound file that is about to be replaced, under "<name>.<label>-<date><ext>";
    // the copy's path, or empty (logged) when there is no file or it could not be copied.
    static std::string KeepCopyAside(const std::string& path, const std::string& label);

    // ---- files and bytes ----
    // data directory/Saves/<saveName>_player_nss.save
    static std::string SaveFilePath(const std::string& saveName);
    // "dir/name.ext" -> "dir/name_old.ext"
    static std::string GetBackupFile(const std::string& path);

    // Writes BSON to `path` through "temp" in the same folder, keeping the previous file as the backup.
    template <class T>
    static void SaveDataToJSON(const T& data, const std::string& path);
    // Reads a BSON file; false (data empty) when the folder or file is missing or the content is unsound.
    template <class T>
    static bool TryLoadDataFromJSON(const std::string& path, std::optional<T>& data);
    // The BSON bytes; nothing, with the reason in `error`, when they cannot be made.
    template <class T>
    static std::optional<std::vector<uint8_t>> SaveDataToJSONBytes(const T& data, std::string* error = nullptr);
    // Parses BSON bytes (null `bytes` = absent); nothing when absent, unsound or an empty document.
    template <class T>
    static std::optional<T> LoadDataFromJSONBytes(const std::vector<uint8_t>* bytes);

    // ---- reports ----
    // Where error reports go; none: the hub's analytics manager (when there is one), else nowhere.
    static void SetErrorReporter(ErrorReporter reporter);
    static void Report(const std::string& name, const std::string& description);

    // Tests only: called at each step of the file replace (to stop a writer at a chosen moment).
    static void SetWriteStepHook(std::function<void(engine::SafeWriteStep)> hook);

private:
    static void WriteBytes(std::span<const uint8_t> bytes, const std::string& path);
    // Whether the file under `path` is one this run wrote or read as sound and nobody changed since.
    static bool KnownSound(const std::string& path);
    static void RememberSound(const std::string& path);
    static bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);
    static void LogProblems(const std::vector<std::string>& problems);
};

// ---- template definitions ------------------------------------------------------------------------------

template <class T>
std::optional<std::vector<uint8_t>> SaveLoad::SaveDataToJSONBytes(const T& data, std::string* error) {
    return SaveCodec<T>::Encode(data, error);
}

template <class T>
void SaveLoad::SaveDataToJSON(const T& data, const std::string& path) {
    std::string error;
    const auto bytes = SaveDataToJSONBytes(data, &error);
    if (!bytes) {
        engine::Log::Error("Error SaveDataToJSON: " + error);
        Report("Error in SaveDataToJSON", error);
        return;
    }
    // One serialisation serves the size check and the file: the bytes are the same either way.
    WriteBytes(*bytes, path);
}

template <class T>
bool SaveLoad::TryLoadDataFromJSON(const std::string& path, std::optional<T>& data) {
    data.reset();
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return false;
    std::string error;
    std::vector<std::string> problems;
    auto parsed = SaveCodec<T>::Decode(bytes, &error, &problems);
    if (parsed && bytes.size() <= 5) {
        parsed.reset();
        error = "null data deserialized";
    }
    if (!parsed) {
        engine::Log::Error("Error LoadDataFromJSON: " + error);
        Report("Error in LoadDataFromJSON", error);
        return false;
    }
    LogProblems(problems);
    data = std::move(parsed);
    engine::Log::Info("[Save] Successful deserialization from BSON from {0}", path);
    return true;
}

template <class T>
std::optional<T> SaveLoad::LoadDataFromJSONBytes(const std::vector<uint8_t>* bytes) {
    if (!bytes) {
        engine::Log::Warning("dataBytes null in LoadDataFromJSONBytes");
        return std::nullopt;
    }
    std::string error;
    std::vector<std::string> problems;
    auto parsed = SaveCodec<T>::Decode(*bytes, &error, &problems);
    if (!parsed) {
        engine::Log::Error("Error LoadDataFromJSONBytes: " + error);
        Report("Error in LoadDataFromJSONBytes", error);
        return std::nullopt;
    }
    if (bytes->size() <= 5) return std::nullopt;  // an empty document: nothing, without a message
    LogProblems(problems);
    return parsed;
}

}  // namespace game
