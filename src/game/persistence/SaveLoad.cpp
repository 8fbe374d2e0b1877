// SaveLoad: paths, the crash-safe write with its log lines and reports, and reading a save file.
#include "game/persistence/SaveLoad.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>

#include "engine/DateTime.h"
#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"

namespace game {

using engine::Files;
using engine::Log;

namespace {

// When set, it takes the place of the analytics manager in Report. The worker's branch there
// returns before this is read, so it is used without a lock.
ErrorReporter errorReporter;
// Handed to Files::ReplaceFileSafely with each write, on whichever thread writes; that is why its
// setter takes fileMutex.
std::function<void(engine::SafeWriteStep)> writeStepHook;
// The file this run last wrote or read as sound, as the file system saw it then.
std::string soundPath;
// Compared with a fresh Files::Identify before a write. A file changed by something else no longer
// matches and is read again before it may become the backup.
std::optional<engine::FileIdentity> soundIdentity;
// While writing is held every save fails for the same reason: each is logged, but only the first
// is reported.
bool heldReported = false;
// Guards the state above and the file steps of a write: the save worker writes under it.
std::recursive_mutex fileMutex;

// ---- the save worker's side ----
bool writeOnWorker = false;
// Set inside the worker's job, so it is true on that thread alone. Report looks at it to decide
// between queueing and reporting directly.
thread_local bool onSaveWorker = false;
std::mutex workerReportsMutex;
// Pairs of name and description in the order they arose, guarded by workerReportsMutex and emptied
// by DeliverWorkerReports.
std::vector<std::pair<std::string, std::string>> workerReports;

// Built on first use and kept for the whole run, so what one capture leaves in it is there for the
// next until ForgetCapturedLists.
SaveCapturer& Capturer() {
    static SaveCapturer capturer;
    return capturer;
}

// A read that fails is tried again this many times in all: an I/O error may pass.
constexpr int readAttempts = 3;

// Unreadable, Damaged, Flawed and DiskFailed all count as existing: something is at the path even
// if no record came out of it.
bool Exists(SaveLoad::FileCondition c) {
    return c != SaveLoad::FileCondition::Missing;
}

}  // namespace

void SaveLoad::SetErrorReporter(ErrorReporter reporter) {
    errorReporter = std::move(reporter);
}

void SaveLoad::SetWriteStepHook(std::function<void(engine::SafeWriteStep)> hook) {
    std::lock_guard lock(fileMutex);
    writeStepHook = std::move(hook);
}

// Can be called from either thread. On the worker the report is only queued; elsewhere it goes to
// the reporter if one is set, else to the analytics manager if there is one, else it is dropped.
void SaveLoad::Report(const std::string& name, const std::string& description) {
    if (onSaveWorker) {
        // Reports reach the game on the main thread: the next save or Flush hands them over.
        std::lock_guard lock(workerReportsMutex);
        workerReports.emplace_back(name, description);
        return;
    }
    if (errorReporter) {
        errorReporter(name, description);
    } else if (GameManager::instance && GameManager::instance->analyticsManager) {
        GameManager::instance->analyticsManager->SendErrorEvent(name, description);
    }
}

namespace {

// A save read whole whose close then failed loads; the disk's trouble is still told.
void ReportReadNote(const std::string& path, const std::string& note) {
    if (note.empty()) return;
    Log::Warning("[Save] {0} ('{1}' loads all the same)", note, path);
    SaveLoad::Report("Error in LoadDataFromJSON", note);
}

}  // namespace

// ---- saves off the frame ----

namespace {

// The single worker that all off-frame saves go through. Its job encodes a capture and writes it
// through the same WriteBytes as a direct save, so rotation, holding back and reports behave alike
// on both threads.
SaveWorker& Worker() {
    static SaveWorker worker([](const SaveCapture& capture) {
        onSaveWorker = true;
        // The worker's buffer keeps its room from one save to the next.
        static thread_local std::vector<uint8_t> bytes;
        std::string error;
        // An encoding failure stops here, before any file is touched: the save on disk stays as it
        // was, and lastWriteDone tells the caller that nothing was written.
        if (EncodeSaveCaptureInto(capture, bytes, &error)) {
            SaveLoad::WriteEncoded(bytes, capture.path);
        } else {
            SaveLoad::lastWriteDone = false;
            Log::Error("Error SaveDataToJSON: " + error);
            SaveLoad::Report("Error in SaveDataToJSON", error);
        }
    });
    return worker;
}

// Belongs on the main thread; on the worker, Report would only queue everything again.
void DeliverWorkerReports() {
    std::vector<std::pair<std::string, std::string>> reports;
    {
        std::lock_guard lock(workerReportsMutex);
        // The list is swapped out under the lock and reported after it is released, so a slow
        // reporter does not hold up the worker, and a report made meanwhile goes into the fresh
        // list.
        reports.swap(workerReports);
    }
    for (const auto& [name, description] : reports) SaveLoad::Report(name, description);
}

}  // namespace

void SaveLoad::SetWriteOnWorker(bool onWorker) {
    // Saves still queued are written before the mode changes; otherwise an older one could land on
    // top of a newer save written directly.
    if (!onWorker) Flush();
    writeOnWorker = onWorker;
}

bool SaveLoad::WritesOnWorker() {
    return writeOnWorker;
}

void SaveLoad::SaveDataToJSONOnWorker(const EntireSaveStructureNSS& data, const std::string& path) {
    DeliverWorkerReports();
    // The capture is taken here, on the calling thread, so the worker works from the capture and
    // not from the game's live data.
    Worker().Submit(Capturer().Capture(data, path));
}

void EncodedSave::Wait() {
    std::unique_lock lock(mutex);
    // The predicate covers both a result delivered before the wait began and a spurious wake-up.
    filled.wait(lock, [&] { return Ready(); });
}

void EncodedSave::Deliver(std::optional<std::vector<uint8_t>> encoded, std::string reason) {
    {
        std::lock_guard lock(mutex);
        bytes = std::move(encoded);
        error = std::move(reason);
        // Set last, after bytes and error are in place, so a thread that sees the flag through an
        // acquiring load also sees the result. Setting it under the mutex keeps Wait from missing
        // the notification between its check and its sleep.
        ready.store(true, std::memory_order_release);
    }
    filled.notify_all();
}

// Returns a handle that is filled later when the worker encodes, or already filled when saves are
// written directly or `now` is set. A failed encoding also fills it, with no bytes and the reason,
// so a waiting caller is released either way.
std::shared_ptr<EncodedSave> SaveLoad::EncodeForUpload(const EntireSaveStructureNSS& data, bool now) {
    auto result = std::make_shared<EncodedSave>();
    if (writeOnWorker && !now) {
        DeliverWorkerReports();
        // The path is empty because this capture is encoded for the callback and not written to a
        // file. The callback shares ownership of the result, which therefore outlives a caller
        // that has dropped its handle.
        Worker().SubmitEncode(Capturer().Capture(data, std::string()),
                              [result](std::optional<std::vector<uint8_t>> bytes, std::string error) {
                                  result->Deliver(std::move(bytes), std::move(error));
                              });
        return result;
    }
    // What the file holds first: the save on its way is written before these bytes are made.
    Flush();
    std::string error;
    auto bytes = SaveDataToJSONBytes(data, &error);
    result->Deliver(std::move(bytes), std::move(error));
    return result;
}

void SaveLoad::Flush() {
    // The worker is drained first, so the reports of the saves just written are among those handed
    // over next.
    Worker().Flush();
    DeliverWorkerReports();
}

void SaveLoad::StopWorker() {
    Worker().Stop();
    DeliverWorkerReports();
}

SaveWorker::Counts SaveLoad::WorkerCounts() {
    return Worker().GetCounts();
}

void SaveLoad::ForgetCapturedLists() {
    Capturer().Forget();
}

void SaveLoad::WriteEncoded(std::span<const uint8_t> bytes, const std::string& path) {
    WriteBytes(bytes, path);
}

std::string SaveLoad::SaveFilePath(const std::string& saveName) {
    return Files::Combine(Files::PersistentDataPath(), saveDirectory, saveName + baseSaveNameNSS);
}

// Puts "_old" between stem and extension in the same directory: "dir/name.save" gives
// "dir/name_old.save".
std::string SaveLoad::GetBackupFile(const std::string& path) {
    return fmt::format("{0}/{1}{2}", Files::DirectoryName(path), Files::FileNameWithoutExtension(path) + "_old",
                       Files::Extension(path));
}

// Lets WriteBytes skip reading and decoding the whole current save before each write. The test
// that soundIdentity holds a value matters: two empty identities would compare equal, and a file
// that could not be identified would pass as sound.
bool SaveLoad::KnownSound(const std::string& path) {
    std::lock_guard lock(fileMutex);
    return !soundPath.empty() && soundPath == path && soundIdentity && Files::Identify(path) == soundIdentity;
}

// Only one path is remembered at a time. Call it right after a sound read or a finished write,
// while the file is still the one that was checked.
void SaveLoad::RememberSound(const std::string& path) {
    std::lock_guard lock(fileMutex);
    soundPath = path;
    soundIdentity = Files::Identify(path);
}

// Reads and decodes one file without moving or changing it. The record is filled for Sound and
// Flawed only, and `detail` is written only when there is something to tell, so it keeps its old
// content for Missing and Sound.
SaveLoad::FileCondition SaveLoad::ReadSaveFile(const std::string& path, std::optional<EntireSaveStructureNSS>& record,
                                               std::string* detail) {
    record.reset();
    const auto say = [&](std::string text) {
        if (detail) *detail = std::move(text);
    };
    if (!Files::DirectoryExists(Files::DirectoryName(path))) {
        Log::Warning("Directory does not exist in LoadDataFromJSON");
        return FileCondition::Missing;
    }
    if (!Files::FileExists(path)) {
        // Something that is not a regular file under the save's name is no save, but it is in the way.
        if (std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found) {
            // symlink_status does not follow links, so a link whose target is gone also counts as
            // being in the way, like a directory would.
            const std::string text = fmt::format("'{0}' is not a regular file", path);
            say(text);
            Log::Error("Error LoadDataFromJSON: " + text);
            Report("Error in LoadDataFromJSON", text);
            return FileCondition::Unreadable;
        }
        Log::Info("File does not exist in LoadDataFromJSON");
        return FileCondition::Missing;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    bool read = false;
    // With three attempts, the first two failures are each reported as tried again; the third
    // leaves the loop and is handled as the final error below.
    for (int attempt = 1; attempt <= readAttempts && !read; ++attempt) {
        auto got = Files::ReadAllBytes(path, &error, maxReadBytes);
        if (got) {
            bytes = std::move(*got);
            read = true;
            ReportReadNote(path, error);
        } else if (attempt < readAttempts) {
            Log::Warning("[Save] Reading '{0}' failed ({1}); trying again", path, error);
            Report("Error in LoadDataFromJSON", "tried again after: " + error);
        }
    }
    if (!read) {
        say(error);
        Log::Error("Error LoadDataFromJSON: " + error);
        Report("Error in LoadDataFromJSON", error);
        // Too large is the file's own fault; any other failure on a regular file is the disk's.
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // The size counts only if it could be read. When even that query fails, the result is
        // DiskFailed, which makes the start-up leave both files alone instead of moving them.
        return !ec && size > maxReadBytes ? FileCondition::Unreadable : FileCondition::DiskFailed;
    }
    std::vector<std::string> problems;
    auto parsed = SaveCodec<EntireSaveStructureNSS>::Decode(bytes, &error, &problems);
    // A BSON document without fields is exactly five bytes, four for its length and one
    // terminator. It decodes without error but holds no save, so it is treated as damaged rather
    // than loaded as empty progress.
    if (parsed && bytes.size() <= 5) {
        parsed.reset();
        error = "null data deserialized";
    }
    if (!parsed) {
        say(error);
        Log::Error("Error LoadDataFromJSON: " + error);
        Report("Error in LoadDataFromJSON", error);
        return FileCondition::Damaged;
    }
    // Handed over before the problems are looked at: a Flawed file still gives the caller whatever
    // could be decoded.
    record = std::move(parsed);
    if (!problems.empty()) {
        std::string all;
        for (const std::string& p : problems) all += (all.empty() ? "" : "; ") + p;
        say(all);
        LogProblems(problems);
        Log::Error("Error LoadDataFromJSON: " + path + ": " + all);
        Report("Error in LoadDataFromJSON", path + ": " + all);
        return FileCondition::Flawed;
    }
    Log::Info("[Save] Successful deserialization from BSON from {0}", path);
    return FileCondition::Sound;
}

// Picks the best record in the order sound save, sound backup, flawed save, flawed backup. Unlike
// ReadLocalSaveForStart it moves no file, holds back no writing and leaves lastLoadOutcome alone,
// and it falls back to the backup even when the disk failed on the save.
bool SaveLoad::TryLoadLocalSaveInStructureNSS(std::optional<EntireSaveStructureNSS>& record,
                                              const std::string& saveName) {
    // A save still queued on the worker reaches the disk first, so the newest progress is what
    // gets read.
    Flush();
    const std::string path = SaveFilePath(saveName);
    std::optional<EntireSaveStructureNSS> fromSave, fromBackup;
    const FileCondition save = ReadSaveFile(path, fromSave);
    if (save == FileCondition::Sound) {
        record = std::move(fromSave);
        return true;
    }
    const FileCondition backup = ReadSaveFile(GetBackupFile(path), fromBackup);
    if (backup == FileCondition::Sound) {
        record = std::move(fromBackup);
    } else if (save == FileCondition::Flawed) {
        record = std::move(fromSave);
    } else if (backup == FileCondition::Flawed) {
        record = std::move(fromBackup);
    } else {
        record.reset();
    }
    return record.has_value();
}

namespace {

// "dir/name.ext" -> "dir/name.<label>-<date>[-n].ext", a name that is not taken.
std::string AsideName(const std::string& path, const std::string& label) {
    const std::string stamp = engine::DateTime::Now().Format("yyyyMMdd-HHmmss");
    const std::string base = Files::Combine(Files::DirectoryName(path), Files::FileNameWithoutExtension(path));
    std::string aside;
    for (int n = 1; n < 1000; ++n) {
        // The first try has no number. If "name.damaged-<date>.save" is taken, the next is
        // "name.damaged-<date>-2.save", which keeps several files set aside within one second
        // apart.
        aside = fmt::format("{0}.{1}-{2}{3}{4}", base, label, stamp, n > 1 ? fmt::format("-{0}", n) : "",
                            Files::Extension(path));
        if (std::filesystem::symlink_status(aside).type() == std::filesystem::file_type::not_found) break;
    }
    return aside;
}

}  // namespace

// Copies and leaves the original in place, where KeepAside moves it. Returns the copy's path, or
// an empty string when there is no file or the copy failed; a failure here does not stop later
// saves.
std::string SaveLoad::KeepCopyAside(const std::string& path, const std::string& label) {
    // Must come before the lock: the worker needs fileMutex to write, so waiting for it while
    // holding the mutex would never end.
    Flush();
    std::lock_guard lock(fileMutex);
    if (!Files::FileExists(path)) return {};
    const std::string aside = AsideName(path, label);
    std::string error;
    auto bytes = Files::ReadAllBytes(path, &error, maxReadBytes);
    // A failed read is turned into a failed write result, so both kinds of failure share the
    // handling below.
    engine::FileResult written = bytes ? Files::WriteAllBytes(aside, *bytes) : engine::FileResult::Fail(error);
    if (!written) {
        Log::Error("[Save] Could not keep a copy of '{0}': {1}", path, written.error);
        Report("save could not be kept aside", written.error);
        return {};
    }
    Log::Warning("[Save] A copy of '{0}' is kept as '{1}'", path, aside);
    return aside;
}

// Moves a file that did not read as sound out of the way and returns its new path. An empty result
// means it is still there, and writingHeld then blocks every later write in WriteBytes.
std::string SaveLoad::KeepAside(const std::string& path, FileCondition condition) {
    std::lock_guard lock(fileMutex);
    // Flawed and Damaged files both get the "damaged" label.
    const std::string kind = condition == FileCondition::Unreadable ? "unreadable" : "damaged";
    const std::string aside = AsideName(path, kind);
    engine::FileResult moved = Files::Move(path, aside);
    // Tries again only while the source is still there and the target is not. Once the file has
    // moved, another attempt would fail for want of a source and hide the success.
    for (int attempt = 2; attempt <= readAttempts && !moved && Files::FileExists(path) && !Files::FileExists(aside);
         ++attempt) {
        Log::Warning("[Save] " + moved.error + "; trying again");
        moved = Files::Move(path, aside);
    }
    if (!moved && Files::FileExists(aside) && !Files::FileExists(path)) {
        // The rename happened; only the flush that follows failed.
        Log::Warning("[Save] " + moved.error);
    } else if (!moved) {
        Log::Error("[Save] Could not keep the {0} save '{1}' aside: {2}; nothing will be saved this session so that "
                   "it is not overwritten",
                   kind, path, moved.error);
        Report("save could not be kept aside", moved.error);
        writingHeld = true;
        return {};
    }
    Log::Warning("[Save] The {0} save '{1}' is kept as '{2}'", kind, path, aside);
    Report("save kept aside", fmt::format("{0} / {1}", path, aside));
    return aside;
}

// The start-up read: chooses the record, sets unsound files aside and leaves the full story in
// lastLoadOutcome. False can mean a first start with no files or a save that could not be read;
// the outcome's kind tells them apart.
bool SaveLoad::ReadLocalSaveForStart(std::optional<EntireSaveStructureNSS>& record, const std::string& saveName) {
    Flush();
    // Taken after the Flush, since the worker writes under this mutex. It is recursive because
    // RememberSound and KeepAside lock it again from here.
    std::lock_guard lock(fileMutex);
    const std::string path = SaveFilePath(saveName), backupPath = GetBackupFile(path);
    LoadOutcome outcome;
    std::optional<EntireSaveStructureNSS> fromSave, fromBackup;
    std::string saveDetail, backupDetail;
    outcome.save = ReadSaveFile(path, fromSave, &saveDetail);
    if (outcome.save != FileCondition::Sound)
        outcome.backup = ReadSaveFile(backupPath, fromBackup, &backupDetail);
    const auto aside = [&](const std::string& file, FileCondition condition) {
        std::string where = KeepAside(file, condition);
        if (!where.empty()) outcome.keptAside.push_back(where);
    };
    using Kind = LoadOutcome::Kind;
    record.reset();
    if (outcome.save == FileCondition::Sound) {
        outcome.kind = Kind::Loaded;
        record = std::move(fromSave);
        // The first save of the session can then rotate this file into the backup without reading
        // it again.
        RememberSound(path);
    } else if (outcome.save == FileCondition::DiskFailed || outcome.backup == FileCondition::DiskFailed) {
        // The reads were tried again and the disk still fails: the newest save may be fine, so
        // nothing is moved, nothing older loads in its place and nothing is written over either.
        outcome.kind = Kind::Unreadable;
        outcome.diskFailed = true;
        outcome.detail = outcome.save == FileCondition::DiskFailed ? saveDetail : backupDetail;
        Log::Error("[Save] The disk failed while the save was read ({0}): both files are left as they are and "
                   "nothing is saved this session",
                   outcome.detail);
        Report("save disk failed", outcome.detail);
        writingHeld = true;
    } else if (outcome.backup == FileCondition::Sound) {
        outcome.kind = Kind::LoadedFromBackup;
        record = std::move(fromBackup);
        // The unsound save goes out of the way: the next save then starts from the good backup.
        if (Exists(outcome.save)) {
            outcome.detail = saveDetail;
            aside(path, outcome.save);
        }
    } else if (outcome.save == FileCondition::Flawed || outcome.backup == FileCondition::Flawed) {
        outcome.kind = Kind::Recovered;
        // The save is preferred when both are flawed. With a damaged save and a flawed backup this
        // is false, and the backup's record and detail are used.
        const bool useSave = outcome.save == FileCondition::Flawed;
        record = std::move(useSave ? fromSave : fromBackup);
        outcome.detail = useSave ? saveDetail : backupDetail;
        Log::Error("[Save] No sound save: what could be read of '{0}' is loaded ({1})", useSave ? path : backupPath,
                   outcome.detail);
        Report("save recovered partially", outcome.detail);
        // Both files are moved even though one was loaded, so the next write finds the place free
        // and does not turn a flawed file into the backup.
        if (Exists(outcome.save)) aside(path, outcome.save);
        if (Exists(outcome.backup)) aside(backupPath, outcome.backup);
    } else if (Exists(outcome.save) || Exists(outcome.backup)) {
        outcome.kind = Kind::Unreadable;
        outcome.detail = !saveDetail.empty() ? saveDetail : backupDetail;
        Log::Error("[Save] The save exists but could not be read: {0}", outcome.detail);
        Report("save unreadable", outcome.detail);
        if (Exists(outcome.save)) aside(path, outcome.save);
        if (Exists(outcome.backup)) aside(backupPath, outcome.backup);
    }
    lastLoadOutcome = std::move(outcome);
    return record.has_value();
}

// The one way to the save file, for direct saves and the worker alike. It returns nothing:
// lastWriteDone, cleared at the start and set only after a finished replacement, carries the
// result.
void SaveLoad::WriteBytes(std::span<const uint8_t> bytes, const std::string& path) {
    std::lock_guard lock(fileMutex);
    lastWriteDone = false;
    Log::Info("Save byte size: {0}", bytes.size());
    // Only a warning; the save is still written.
    if (bytes.size() > bigSaveBytes) {
        Log::Warning("Save file is really big. Bytes: {0}", bytes.size());
        Report("save nss too big", fmt::format("byte size: {0}", bytes.size()));
    }
    if (writingHeld) {
        const std::string why = "a save that could not be read is still in the way; not saving";
        Log::Error("Error SaveDataToJSON: " + why);
        if (!heldReported) Report("Error in SaveDataToJSON", why);
        heldReported = true;
        return;
    }
    const std::string directory = Files::DirectoryName(path);
    engine::FileResult result = Files::CreateDirectories(directory);
    // The current save becomes the backup only if it is a good one; an unsound one is kept aside.
    bool rotate = false;
    if (result && std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found) {
        std::optional<EntireSaveStructureNSS> current;
        FileCondition condition = FileCondition::Sound;
        // Reading back is the slow path, taken when the file is not the one last read or written
        // as sound. The record decoded here is not used, only its condition.
        if (!KnownSound(path)) condition = ReadSaveFile(path, current);
        if (condition == FileCondition::Sound) {
            rotate = true;
        } else if (condition == FileCondition::DiskFailed) {
            // A read error while the game runs moves nothing: the new save goes over the file it
            // could not read (the backup stays as it is), or fails as that read did.
            Log::Warning("[Save] The save could not be read back before this write: it is not kept as the backup");
        } else if (condition != FileCondition::Missing && KeepAside(path, condition).empty()) {
            const std::string why = "a save that could not be read is in the way; not saving";
            Log::Error("Error SaveDataToJSON: " + why);
            return;
        }
    }
    if (result) {
        // In the save's own directory, so that putting it in place can be a rename within one file
        // system. The name is fixed, which works because fileMutex lets one write run at a time.
        const std::string temp = directory + "/temp";
        result = Files::ReplaceFileSafely(path, GetBackupFile(path), temp, bytes, writeStepHook, rotate);
    }
    // Notes can come with a successful result too, so they are reported before success is looked
    // at.
    for (const std::string& note : result.notes) {
        Log::Warning("[Save] " + note);
        Report("Error in SaveDataToJSON", note);
    }
    if (result) {
        RememberSound(path);
        lastWriteDone = true;
    } else {
        // After a failed replacement it is unknown what lies at the path, so the next write has to
        // read the file again before it may become the backup.
        soundPath.clear();
        Log::Error("Error SaveDataToJSON: " + result.error);
        Report("Error in SaveDataToJSON", result.error);
    }
}

// Gives the raw bytes without decoding or judging them. `bytes` is changed only on success.
bool SaveLoad::ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    if (!Files::DirectoryExists(Files::DirectoryName(path))) {
        Log::Warning("Directory does not exist in LoadDataFromJSON");
        return false;
    }
    if (!Files::FileExists(path)) {
        Log::Info("File does not exist in LoadDataFromJSON");
        return false;
    }
    std::string error;
    auto read = Files::ReadAllBytes(path, &error, maxReadBytes);
    // The first read has already happened, so counting starts at two and readAttempts stays the
    // total.
    for (int attempt = 2; !read && attempt <= readAttempts; ++attempt) {
        Log::Warning("[Save] Reading '{0}' failed ({1}); trying again", path, error);
        Report("Error in LoadDataFromJSON", "tried again after: " + error);
        read = Files::ReadAllBytes(path, &error, maxReadBytes);
    }
    if (!read) {
        Log::Error("Error LoadDataFromJSON: " + error);
        Report("Error in LoadDataFromJSON", error);
        return false;
    }
    ReportReadNote(path, error);
    bytes = std::move(*read);
    return true;
}

void SaveLoad::LogProblems(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) Log::Warning("[Save] " + p);
}

}  // namespace game
