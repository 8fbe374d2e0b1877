// Files: the per-app data directory, small path helpers, whole-file reads, and the crash-safe
// replace that the save file goes through.
//
// The data directory is $XDG_DATA_HOME/zodirid (or ~/.local/share/zodirid) unless the command line's
// --data-dir sets another with SetPersistentDataPath. Nothing here throws; failures come back as a
// result with a message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Outcome of a file operation: ok, or a message saying what failed and why.
struct FileResult {
    bool ok = true;
    std::string error;
    // Calls that failed without harm to the outcome (a fallback took over), for the caller to report.
    std::vector<std::string> notes;

    static FileResult Ok() { return {}; }
    static FileResult Fail(std::string message) {
        FileResult r;
        r.ok = false;
        r.error = std::move(message);
        return r;
    }
    explicit operator bool() const { return ok; }
};

// The moments of ReplaceFileSafely, in order, for tests that stop a writer at each of them.
enum class SafeWriteStep {
    TempOpened,        // the temporary file exists, empty
    TempHalfWritten,   // half of the bytes are in it
    TempWritten,       // all bytes written, not yet flushed
    TempFlushed,       // flushed to disk and closed
    BackupLinked,      // the current file also has the transient backup name (backup + ".tmp")
    TargetReplaced,    // the target now holds the new bytes; the backup is still the previous one
    DirectoryFlushed,  // the new target (and the new backup, when there is one) is on disk
    BackupReplaced,    // the backup now holds the file the target held before (comes before the flush)
    BackupFlushed,     // the new backup is on disk (right after DirectoryFlushed)
};

// What the file system says about one file, to tell whether it changed since it was last seen.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class Files {
public:
    // The per-app writable directory (created on demand by the callers that write into it): the one
    // set, else $XDG_DATA_HOME/zodirid, else ~/.local/share/zodirid; empty with none of these.
    static std::string PersistentDataPath();
    // Overrides the directory (the --data-dir option); an empty path goes back to the default.
    static void SetPersistentDataPath(std::string path);

    // "a" + "b" -> "a/b" (no doubled separator).
    static std::string Combine(std::string_view a, std::string_view b);
    static std::string Combine(std::string_view a, std::string_view b, std::string_view c);
    // "dir/name.ext" -> "dir", "name", ".ext"; a name without a dot has an empty extension.
    static std::string DirectoryName(std::string_view path);
    static std::string FileNameWithoutExtension(std::string_view path);
    static std::string Extension(std::string_view path);

    static bool FileExists(std::string_view path);
    static bool DirectoryExists(std::string_view path);
    // Creates the directory and its parents (each one made owner-only); true when it exists afterwards.
    static FileResult CreateDirectories(std::string_view path);
    static FileResult Delete(std::string_view path);

    // The whole file; nothing (and a message) when it cannot be read or is larger than `maxBytes`.
    // A file read whole whose close then failed is returned, with a message of that (else an empty one).
    static std::optional<std::vector<uint8_t>> ReadAllBytes(std::string_view path, std::string* error = nullptr,
                                                            uint64_t maxBytes = uint64_t{1} << 31);
    static std::optional<std::string> ReadAllText(std::string_view path, std::string* error = nullptr);
    // Plain write (create or truncate; owner-only, never through a link), no durability promise: for
    // small side files.
    static FileResult WriteAllBytes(std::string_view path, std::span<const uint8_t> bytes);

    // A temporary name beside `path` that no one can guess ("<path>.tmp-<16 random hex digits>"):
    // for files written in a folder other people or programs may write to.
    static std::string UniqueTempName(std::string_view path);
    // Why `folder` must not hold the player's files: it is not a folder, is not the player's own, or
    // others may write to it (a link planted there could send a write elsewhere). Empty when it is
    // fine or does not exist yet.
    static std::string FolderNotPrivate(std::string_view folder);

    // Adds `bytes` at the end of the file (made owner-only when new; never through a link); with
    // `flush`, on disk before it returns.
    static FileResult AppendBytes(std::string_view path, std::span<const uint8_t> bytes, bool flush = false);

    // The identity of a regular file; nothing when it does not exist or is no regular file.
    static std::optional<FileIdentity> Identify(std::string_view path);
    // Renames `from` to `to` (same file system; an existing `to` is replaced) and flushes the directory.
    static FileResult Move(std::string_view from, std::string_view to);

    // Replaces `target` by `bytes` so that a crash, a power cut or a failing call at any moment leaves
    // a whole save under `target`, the previous content or the new one, and under `backup` a whole
    // earlier one:
    //   1. write `temp` (a new owner-only file: a leftover is removed first, and a link there is never
    //      followed), flush it to disk, close it;
    //   2. if `rotate` and `target` exists: link it as `backup` + ".tmp" (copy it there where links are
    //      not supported), so its content survives the next step;
    //   3. rename `temp` over `target`; 4. rename `backup` + ".tmp" over `backup`;
    //   5. flush the directory, once: the flushes are those of any durable replace (the file's and
    //      the directory's), the backup costs no flush of its own.
    // The result is ok only when every step worked, flushes included; when step 1 or 3 fails, `temp`
    // is removed and neither `target` nor `backup` changed; when a later step fails the new content
    // is in place and the message says what is missing (no backup made, not flushed). `rotate` false
    // (or `backup` empty) leaves the backup as it is: for a target whose content is not worth keeping.
    // All three paths must be in the same directory, which must exist. `onStep`, for tests only, is
    // called at each SafeWriteStep.
    static FileResult ReplaceFileSafely(std::string_view target, std::string_view backup, std::string_view temp,
                                        std::span<const uint8_t> bytes,
                                        const std::function<void(SafeWriteStep)>& onStep = {}, bool rotate = true);
};

}  // namespace engine
