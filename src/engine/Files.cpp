// Files: POSIX implementation of the data directory, path helpers and the crash-safe replace.
#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include <fmt/format.h>

#ifdef __EMSCRIPTEN__
#include "engine/browser/BrowserPage.h"
#endif

namespace engine {

namespace {

// Guards dataPathOverride, which PersistentDataPath reads and SetPersistentDataPath writes, so the
// two may run on different threads.
std::mutex dataPathMutex;
// Empty means no override is set, so setting an empty path brings the environment lookup back.
std::string dataPathOverride;

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// Writes everything, retrying short writes and interruptions.
bool WriteFully(int fd, const uint8_t* data, size_t size, int* err) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the directory's entries durable; the failure message, empty on success.
std::string FlushDirectory(const std::string& dir) {
    const std::string path = dir.empty() ? "." : dir;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fmt::format("Could not open the folder '{0}' to flush it: {1}", path, ErrnoText(errno));
    std::string error;
    if (::fsync(fd) != 0) error = fmt::format("Could not flush the folder '{0}': {1}", path, ErrnoText(errno));
    // A failed fsync keeps its message; the close error is reported only when nothing went wrong
    // before it.
    if (::close(fd) != 0 && error.empty())
        error = fmt::format("Could not close the folder '{0}' after flushing it: {1}", path, ErrnoText(errno));
    return error;
}

// Copies `from` into a new `to`, flushed; the failure message, empty on success.
std::string CopyFlushed(const std::string& from, const std::string& to) {
    std::string error;
    auto bytes = Files::ReadAllBytes(from, &error);
    // The result decides, not the message: ReadAllBytes can return good bytes together with a note
    // about a failed close.
    if (!bytes) return error;
    ::unlink(to.c_str());
    // O_EXCL makes the create fail if something still holds the name after the unlink, so the copy
    // never lands in an existing file.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fmt::format("Could not create '{0}': {1}", to, ErrnoText(errno));
    int err = 0;
    bool ok = WriteFully(fd, bytes->data(), bytes->size(), &err);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // Close even after a failed write, so the descriptor does not leak, but keep the first error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return {};
    ::unlink(to.c_str());
    return fmt::format("Could not write '{0}': {1}", to, ErrnoText(err));
}

}  // namespace

std::string Files::PersistentDataPath() {
    {
        // The inner block releases the lock before the environment is read; the returned string is
        // a copy made while the lock is held.
        std::lock_guard lock(dataPathMutex);
        if (!dataPathOverride.empty()) return dataPathOverride;
    }
    // Only an absolute XDG_DATA_HOME counts: "/x" gives "/x/zodirid", while a relative "x" is
    // ignored and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return Combine(xdg, "zodirid");
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') return Combine(home, ".local/share/zodirid");
    // No home: no folder of the player's own to fall back on (a fixed one in the shared temporary
    // folder could be anyone's); the caller asks for one.
    return {};
}

void Files::SetPersistentDataPath(std::string path) {
    std::lock_guard lock(dataPathMutex);
    dataPathOverride = std::move(path);
}

// An empty side returns the other unchanged, which also keeps the back() and front() calls below
// off empty strings.
std::string Files::Combine(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    if (out.back() != '/' && b.front() != '/') out += '/';
    // Drops a single separator when both sides bring one: "a/" and "/b" give "a/b", but "a/" and
    // "//b" give "a//b".
    if (out.back() == '/' && b.front() == '/') b.remove_prefix(1);
    out += b;
    return out;
}

std::string Files::Combine(std::string_view a, std::string_view b, std::string_view c) {
    return Combine(Combine(a, b), c);
}

// A bare name gives "", which DirectoryExists and FlushDirectory read as the current folder. "/x"
// gives "/" rather than an empty string, so a file in the root does not seem to be in the current
// folder.
std::string Files::DirectoryName(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// Only the last dot of the last path part counts: "d.x/a.tar.gz" gives "a.tar". A leading dot is
// part of the name, so ".cfg" stays ".cfg".
std::string Files::FileNameWithoutExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

// Splits at the same dot as FileNameWithoutExtension, so the two results joined give the file name
// back: "a.tar" and ".gz".
std::string Files::Extension(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string() : std::string(name.substr(dot));
}

// stat follows links, so a link to a regular file counts as one. Any stat error reads as "does not
// exist".
bool Files::FileExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::DirectoryExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path.empty() ? "." : path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult Files::CreateDirectories(std::string_view path) {
    // Each missing folder is made owner-only (the game's folders hold saves and settings).
    std::string error;
    const std::filesystem::path whole(path);
    std::filesystem::path made;
    // For "/a/b" the parts are "/", "a" and "b", and `made` grows through "/", "/a" and "/a/b". A
    // trailing slash yields an empty last part, which is skipped. Folders already there keep their
    // rights.
    for (const auto& part : whole) {
        made /= part;
        if (part.empty() || part == "/" || DirectoryExists(made.string())) continue;
        // EEXIST is not a failure yet: another process may have made the folder between the check
        // and mkdir. If a plain file holds the name, the final DirectoryExists check reports it.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            error = ErrnoText(errno);
            break;
        }
    }
    if (DirectoryExists(path)) return FileResult::Ok();
    return FileResult::Fail(
        fmt::format("Could not create directory '{0}': {1}", path, error.empty() ? std::string("not a directory") : error));
}

FileResult Files::Delete(std::string_view path) {
    // A file that is already gone counts as deleted, so the call can be repeated.
    if (::unlink(std::string(path).c_str()) == 0 || errno == ENOENT) return FileResult::Ok();
    return FileResult::Fail(fmt::format("Could not delete '{0}': {1}", path, ErrnoText(errno)));
}

std::optional<std::vector<uint8_t>> Files::ReadAllBytes(std::string_view path, std::string* error, uint64_t maxBytes) {
    const auto fail = [&](std::string message) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(fmt::format("Could not open '{0}': {1}", path, ErrnoText(errno)));
    struct stat st {};
    // fstat asks about the descriptor just opened, so the type and size checked belong to the very
    // file read below, even if the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(fmt::format("'{0}' is not a regular file", path));
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(fmt::format("'{0}' is too large ({1} bytes)", path, st.st_size));
    }
    // The size is fixed here, so bytes appended during the read are left out. An empty file skips
    // the loop and returns an empty vector, which is distinct from the nullopt of a failure.
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            return fail(fmt::format("Could not read '{0}': {1}", path, ErrnoText(err)));
        }
        if (n == 0) break;  // the file shrank while reading
        got += static_cast<size_t>(n);
    }
    // Every byte is in memory by now, and closing a descriptor opened for reading cannot lose any:
    // a failing close here (an interrupted or sick disk) must not make a good file look unreadable,
    // but the caller hears of it.
    const bool closed = ::close(fd) == 0;
    // On success the message is cleared, so text left from an earlier call does not look like a
    // new failure.
    if (error)
        *error = closed ? std::string()
                        : fmt::format("Closing '{0}' after reading it whole failed: {1}", path, ErrnoText(errno));
    // Cuts off the zero-filled tail when the file shrank: 100 bytes expected and 60 read leaves
    // 60.
    bytes.resize(got);
    return bytes;
}

std::optional<std::string> Files::ReadAllText(std::string_view path, std::string* error) {
    auto bytes = ReadAllBytes(path, error);
    if (!bytes) return std::nullopt;
    // Bytes are taken as they are, with no change of encoding or line ends.
    return std::string(bytes->begin(), bytes->end());
}

FileResult Files::WriteAllBytes(std::string_view path, std::span<const uint8_t> bytes) {
    // O_TRUNC empties an existing file at once, so a failure after this point has already lost the
    // old content. ReplaceFileSafely is the call for content that must survive.
    const int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FileResult::Fail(fmt::format("Could not create '{0}': {1}", path, ErrnoText(errno)));
    int err = 0;
    // Owner-only, also when the file was there before with wider rights.
    if (::fchmod(fd, 0600) != 0) err = errno;
    // A failed fchmod blocks the write, so no content goes into a file whose rights could not be
    // narrowed.
    const bool ok = err == 0 && WriteFully(fd, bytes.data(), bytes.size(), &err);
    if (::close(fd) != 0 && ok) err = errno;
    if (!ok || err != 0) return FileResult::Fail(fmt::format("Could not write '{0}': {1}", path, ErrnoText(err)));
    return FileResult::Ok();
}

FileResult Files::AppendBytes(std::string_view path, std::span<const uint8_t> bytes, bool flush) {
    // O_APPEND makes each write land at the file's current end, wherever another writer has moved
    // it. The mode matters only on creation; an existing file keeps its rights.
    const int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FileResult::Fail(fmt::format("Could not open '{0}': {1}", path, ErrnoText(errno)));
    int err = 0;
    // A failure midway can leave the first part of `bytes` in the file; nothing is rolled back.
    bool ok = WriteFully(fd, bytes.data(), bytes.size(), &err);
    if (ok && flush && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) err = errno;
    if (!ok || err != 0) return FileResult::Fail(fmt::format("Could not write '{0}': {1}", path, ErrnoText(err)));
    return FileResult::Ok();
}

std::string Files::UniqueTempName(std::string_view path) {
    std::random_device random;
    // The first draw fills the upper 32 bits and the second the lower: draws of 1 and 2 give
    // 0000000100000002. The zero padding keeps the suffix at 16 digits.
    const uint64_t value = (static_cast<uint64_t>(random()) << 32) ^ random();
    return fmt::format("{0}.tmp-{1:016x}", path, value);
}

std::string Files::FolderNotPrivate(std::string_view folder) {
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder is reported as not a folder.
    if (::lstat(std::string(folder).c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return fmt::format("'{0}' is not a folder", folder);
    if (st.st_uid != ::geteuid()) return fmt::format("the folder '{0}' belongs to another user", folder);
    // Mode 0755 passes; 0775 is refused for its group write bit, 0777 for both.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fmt::format("other users can write to the folder '{0}' (run chmod go-w on it)", folder);
    return {};
}

std::optional<FileIdentity> Files::Identify(std::string_view path) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // A file replaced by rename normally has another inode, so it differs even at equal size and
    // time. The time is whole nanoseconds: 2 s and 5 ns give 2000000005.
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<uint64_t>(st.st_size),
                        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileResult Files::Move(std::string_view from, std::string_view to) {
    if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0)
        return FileResult::Fail(fmt::format("Could not move '{0}' to '{1}': {2}", from, to, ErrnoText(errno)));
    // A failure here comes after the rename: the file already has its new name, only its
    // durability is in doubt.
    if (std::string error = FlushDirectory(DirectoryName(to)); !error.empty()) return FileResult::Fail(error);
    return FileResult::Ok();
}

// Trouble reaches the caller in three ways. Up to the rename over the target, a failure returns at
// once with the old content in place. Later or backup-only failures make the result not ok
// although the new content is in place. Notes record fallbacks and leave ok as it is. `temp` must
// differ from `backup` + ".tmp", which is removed in step 2.
FileResult Files::ReplaceFileSafely(std::string_view target, std::string_view backup, std::string_view temp,
                                    std::span<const uint8_t> bytes, const std::function<void(SafeWriteStep)>& onStep,
                                    bool rotate) {
    const auto step = [&](SafeWriteStep s) {
        if (onStep) onStep(s);
    };
    const std::string targetPath(target), backupPath(backup), tempPath(temp);
    const std::string directory = DirectoryName(targetPath);

    // 1. The new content, complete and on disk, under the temporary name: a new owner-only file, never
    //    one that was there (a crash's leftover is removed first) nor one a link planted there names.
    std::string staleTemp;
    if (::unlink(tempPath.c_str()) != 0 && errno != ENOENT)
        staleTemp = fmt::format("Could not remove the stale '{0}': {1}", temp, ErrnoText(errno));
    // O_EXCL refuses a leftover that could not be removed, so the stale note reaches the caller
    // only when this create succeeds anyway.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FileResult::Fail(fmt::format("Could not create '{0}': {1}", temp, ErrnoText(errno)));
    step(SafeWriteStep::TempOpened);
    int err = 0;
    // Split in two only so that onStep can fire in between: 5 bytes go as 2 and 3. Empty content
    // writes nothing, yet each step is still reported.
    const size_t half = bytes.size() / 2;
    bool ok = WriteFully(fd, bytes.data(), half, &err);
    if (ok) step(SafeWriteStep::TempHalfWritten);
    ok = ok && WriteFully(fd, bytes.data() + half, bytes.size() - half, &err);
    if (ok) step(SafeWriteStep::TempWritten);
    // Must come before the rename: otherwise the new name could reach the disk ahead of the data,
    // and a power cut would leave a target with missing content.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return FileResult::Fail(fmt::format("Could not write '{0}': {1}", temp, ErrnoText(err)));
    }
    step(SafeWriteStep::TempFlushed);

    // 2. A second name for the current content, so that it outlives the rename over the target.
    std::vector<std::string> problems;
    const std::string linkPath = backupPath.empty() ? std::string() : backupPath + ".tmp";
    bool haveLink = false;
    FileResult outcome;
    if (!staleTemp.empty()) outcome.notes.push_back(staleTemp);
    // On a first save there is no target, so haveLink stays false and an existing backup is left
    // alone.
    if (rotate && !linkPath.empty() && FileExists(targetPath)) {
        if (::unlink(linkPath.c_str()) != 0 && errno != ENOENT)
            outcome.notes.push_back(fmt::format("Could not remove the stale '{0}': {1}", linkPath, ErrnoText(errno)));
#ifdef __EMSCRIPTEN__
        // The browser's file system has no hard links: a flushed copy is the second name there.
        const bool linked = CopyFlushed(targetPath, linkPath).empty();
#else
        const bool linked = ::link(targetPath.c_str(), linkPath.c_str()) == 0;
#endif
        if (linked) {
            haveLink = true;
        } else {
            // Kept before CopyFlushed, whose own calls overwrite errno; both messages below need
            // the link's reason.
            const int linkErr = errno;
            std::string copyError = CopyFlushed(targetPath, linkPath);
            if (copyError.empty()) {
                haveLink = true;
                outcome.notes.push_back(fmt::format("Could not link '{0}' as '{1}' ({2}); copied it instead", target,
                                                    linkPath, ErrnoText(linkErr)));
            } else {
                // Losing the backup does not stop the save: the new content still goes in, and the
                // problem turns the result to not ok at the end.
                problems.push_back(fmt::format("no backup made: could not link '{0}' as '{1}' ({2}) nor copy it ({3})",
                                               target, linkPath, ErrnoText(linkErr), copyError));
            }
        }
        if (haveLink) step(SafeWriteStep::BackupLinked);
    }

    // 3. The new content takes the target's name in one atomic step.
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        const int renameErr = errno;
        ::unlink(tempPath.c_str());
        // Dropping the extra name puts the directory back as it was: target and backup still hold
        // what they held before the call.
        if (haveLink) ::unlink(linkPath.c_str());
        return FileResult::Fail(fmt::format("Could not move '{0}' to '{1}': {2}", temp, target, ErrnoText(renameErr)));
    }
    step(SafeWriteStep::TargetReplaced);

    // 4. The content the target held becomes the backup. Both renames are in one directory and the one
    //    flush below makes them durable together; until it, a crash leaves the previous content under
    //    the target's name or the new one, and a whole save under the backup's.
    bool backupReplaced = false;
    // This waits until the target is replaced: a failure of that rename then leaves the old backup
    // untouched.
    if (haveLink) {
        if (::rename(linkPath.c_str(), backupPath.c_str()) != 0) {
            problems.push_back(fmt::format("Could not move '{0}' to '{1}': {2}; no backup made", linkPath, backup,
                                           ErrnoText(errno)));
            ::unlink(linkPath.c_str());
        } else {
            backupReplaced = true;
            step(SafeWriteStep::BackupReplaced);
        }
    }

    // 5. One flush of the directory puts the new target and the new backup on disk.
    if (std::string error = FlushDirectory(directory); !error.empty()) return FileResult::Fail(error);
    step(SafeWriteStep::DirectoryFlushed);
    // No second fsync is needed, since both names are in the directory just flushed.
    if (backupReplaced) step(SafeWriteStep::BackupFlushed);

#ifdef __EMSCRIPTEN__
    browser::FilesWritten();
#endif
    if (!problems.empty()) {
        std::string message = fmt::format("'{0}' was written, but ", target);
        for (size_t i = 0; i < problems.size(); ++i) message += (i ? "; " : "") + problems[i];
        // Not ok, but notes gathered earlier stay in the result beside the error.
        outcome.ok = false;
        outcome.error = message;
    }
    return outcome;
}

}  // namespace engine
