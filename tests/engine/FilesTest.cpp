/*
 * Checks path handling, the choice of data directory and, above all, that replacing a save leaves
 * whole files behind when the process dies or the write fails. ReplaceFileSafely goes through a
 * temporary file and keeps the former target as backup, reporting its steps to an optional
 * callback. Cases that kill the process or limit its file size run in a forked child, and the
 * parent then inspects the files left on disk. Each test that writes files works in its own
 * scratch directory.
 */
#include "engine/Files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/TestDirectory.h"

using engine::Files;
using engine::SafeWriteStep;
using testing_support::TestDirectory;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A file that cannot be read gives a marker text, so a missing file and an empty one look
// different in the comparisons.
std::string Read(const std::string& path) {
    return Files::ReadAllText(path).value_or("<missing>");
}

// Runs `body` in a child process and returns its wait status.
template <class F>
int InChild(F body) {
    // The child gets a copy of memory but shares the file system: the parent sees the files it
    // leaves, not its changes to variables.
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // _exit skips destructors and exit handlers, so the child does not remove the scratch
        // directory it shares with the parent, nor run on into the remaining tests.
        _exit(0);
    }
    int status = 0;
    // Blocks until the child has ended, so the files are no longer changing when the caller reads
    // them.
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(Files, PathPieces) {
    struct Case {
        const char* path;
        const char* dir;
        const char* stem;
        const char* ext;
    };
    // The extension starts at the last dot of the last path component: the dot in "/a.b/file"
    // belongs to the folder, and "archive.tar.gz" gives ".gz". A leading dot is part of the name,
    // so ".hidden" has no extension.
    const Case cases[] = {
        {"/data/Saves/main_player_nss.save", "/data/Saves", "main_player_nss", ".save"},
        {"Saves/temp", "Saves", "temp", ""},
        {"/a.b/file", "/a.b", "file", ""},
        {"/x/archive.tar.gz", "/x", "archive.tar", ".gz"},
        {"/x/.hidden", "/x", ".hidden", ""},
        {"name.txt", "", "name", ".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Files::DirectoryName(c.path), c.dir) << c.path;
        EXPECT_EQ(Files::FileNameWithoutExtension(c.path), c.stem) << c.path;
        EXPECT_EQ(Files::Extension(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(Files::Combine("/data/", "/Saves", "main.save"), "/data/Saves/main.save") << "one separator each";
    EXPECT_EQ(Files::Combine("", "Saves"), "Saves") << "empty first part";
}

TEST(Files, DataDirectoryFollowsOverrideThenXdgThenHome) {
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable, and because it is null when HOME is unset.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(Files::PersistentDataPath(), "/xdg/data/zodirid") << "XDG data home";
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Files::PersistentDataPath(), "/home/player/.local/share/zodirid") << "default under HOME";
    Files::SetPersistentDataPath("/chosen");
    EXPECT_EQ(Files::PersistentDataPath(), "/chosen") << "--data-dir wins";
    // An empty path means no override, so the lookup falls back to the environment, read afresh on
    // each call.
    Files::SetPersistentDataPath("");
    EXPECT_EQ(Files::PersistentDataPath(), "/home/player/.local/share/zodirid") << "override cleared";
    unsetenv("HOME");
    EXPECT_EQ(Files::PersistentDataPath(), "") << "no home: no shared fallback folder, the caller must ask";
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(Files, ReplaceKeepsThePreviousContentAsBackup) {
    TestDirectory dir;
    const std::string target = dir / "main.save", backup = dir / "main_old.save", temp = dir / "temp";
    ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("one"))) << "first write";
    EXPECT_EQ(Read(target), "one");
    EXPECT_FALSE(Files::FileExists(backup)) << "no backup after the first write";
    EXPECT_FALSE(Files::FileExists(temp)) << "temporary file consumed";

    ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("two")));
    EXPECT_EQ(Read(target), "two");
    EXPECT_EQ(Read(backup), "one") << "second write keeps the first as backup";

    ASSERT_TRUE(Files::FileExists(backup + ".tmp") == false) << "no transient link left";
    // The new backup is first linked under this transient name. Creating a hard link fails when
    // the name exists, so a leftover from a crash has to be cleared before linking.
    Files::WriteAllBytes(backup + ".tmp", Bytes("stale from a crash"));
    ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("three")));
    EXPECT_EQ(Read(target), "three");
    EXPECT_EQ(Read(backup), "two") << "an existing backup is overwritten, a stale link name is no obstacle";
}

// Runs the replace once for each step, with and without an earlier save, and kills the child at
// that step. The checks then allow only whole files: the old save or the new one, never a mixture.
TEST(Files, KilledAtAnyStepLeavesOldOrNewContent) {
    const SafeWriteStep steps[] = {SafeWriteStep::TempOpened,       SafeWriteStep::TempHalfWritten,
                                   SafeWriteStep::TempWritten,      SafeWriteStep::TempFlushed,
                                   SafeWriteStep::BackupLinked,     SafeWriteStep::TargetReplaced,
                                   SafeWriteStep::DirectoryFlushed, SafeWriteStep::BackupReplaced,
                                   SafeWriteStep::BackupFlushed};
    for (bool withPreviousSave : {false, true}) {
        for (SafeWriteStep stop : steps) {
            TestDirectory dir;
            const std::string target = dir / "main.save", backup = dir / "main_old.save", temp = dir / "temp";
            // The texts differ in both letter and length, so a truncated or partly overwritten
            // file equals neither of them.
            const std::string oldText(5000, 'o'), newText(6000, 'n');
            if (withPreviousSave) {
                // Two writes are needed to fill both places: after them the target holds oldText
                // and the backup holds "older".
                ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("older")));
                ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes(oldText)));
            }
            const int status = InChild([&] {
                Files::ReplaceFileSafely(target, backup, temp, Bytes(newText), [&](SafeWriteStep s) {
                    // SIGKILL cannot be caught, so no cleanup code runs and the files stay exactly
                    // as that step left them.
                    if (s == stop) raise(SIGKILL);
                });
            });
            const std::string what =
                fmt::format("killed at step {0}, previous save {1}", static_cast<int>(stop), withPreviousSave);
            // The two steps after the link only exist when there was a file to back up.
            const bool stepReached =
                withPreviousSave || (stop != SafeWriteStep::BackupLinked && stop != SafeWriteStep::BackupReplaced &&
                                     stop != SafeWriteStep::BackupFlushed);
            // Without this check a callback that did not fire would let the replace finish, and
            // the content checks would pass without testing an interruption. On a first write the
            // backup steps are skipped, so there the child exits normally.
            if (stepReached) {
                ASSERT_TRUE(WIFSIGNALED(status)) << what;
            }
            const std::string now = Read(target), kept = Read(backup);
            if (withPreviousSave) {
                EXPECT_TRUE(now == oldText || now == newText) << what << ": the save is whole, old or new";
                EXPECT_TRUE(kept == "older" || kept == oldText) << what << ": the backup is a whole older save";
                // The target must change before the backup does. If the backup were replaced
                // first, a kill in between would leave oldText in both places and "older" would be
                // lost although no new save had arrived.
                if (now == oldText) {
                    EXPECT_EQ(kept, "older") << what << ": the previous backup stays until the new save is on disk";
                }
                // This is the last step, so both replacements are done: the target holds newText
                // and the backup oldText.
                if (stop == SafeWriteStep::BackupFlushed) {
                    EXPECT_EQ(kept, oldText) << what << ": the backup is the previous save";
                }
            } else {
                // With no earlier save, an interrupted first write may leave no target at all, but
                // not a partial one.
                EXPECT_TRUE(now == "<missing>" || now == newText) << what << ": no half-written save";
            }
            // The next write repairs everything.
            ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("after"))) << what;
            EXPECT_EQ(Read(target), "after") << what;
        }
    }
}

TEST(Files, FailedWriteTouchesNeitherSaveNorBackup) {
    TestDirectory dir;
    const std::string target = dir / "main.save", backup = dir / "main_old.save", temp = dir / "temp";
    ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("first")));
    ASSERT_TRUE(Files::ReplaceFileSafely(target, backup, temp, Bytes("second")));

    // The temporary file cannot be created.
    std::filesystem::create_directory(temp);
    const auto blocked = Files::ReplaceFileSafely(target, backup, temp, Bytes("third"));
    EXPECT_FALSE(blocked.ok) << "a directory in the way of the temporary file";
    EXPECT_NE(blocked.error.find("temp"), std::string::npos) << "the message names the file: " << blocked.error;
    // The blocking directory has to go, or the next case would fail on opening the temporary file
    // instead of in the middle of the write.
    std::filesystem::remove(temp);

    // The disk fills up in the middle of the write (file-size limit in a child process).
    const int status = InChild([&] {
        // Exceeding the size limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error that the function can report.
        signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit become 100 bytes, so the 1000-byte text cannot fit. An
        // ordinary process cannot raise a lowered hard limit again, which is why this happens in a
        // child.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto result = Files::ReplaceFileSafely(target, backup, temp, Bytes(std::string(1000, 'x')));
        // A failed expectation inside the child would not reach the parent's test result, so the
        // outcome travels as the exit code: 0 when the failure was reported, 1 when the write
        // claimed success.
        _exit(result.ok ? 1 : 0);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the short write is reported as a failure";

    EXPECT_EQ(Read(target), "second") << "save untouched";
    EXPECT_EQ(Read(backup), "first") << "backup untouched";
    EXPECT_FALSE(Files::FileExists(temp)) << "the failed temporary file is removed";
}

TEST(Files, ReadAllBytesReportsWhatWentWrong) {
    TestDirectory dir;
    std::string error;
    EXPECT_FALSE(Files::ReadAllBytes(dir / "none", &error).has_value()) << "missing file";
    EXPECT_NE(error.find("none"), std::string::npos) << error;
    EXPECT_FALSE(Files::ReadAllBytes(dir.Path(), &error).has_value()) << "a directory is not a file";
    Files::WriteAllBytes(dir / "big", Bytes("0123456789"));
    // The limit is inclusive: ten bytes are refused with a limit of 9 and accepted with a limit of
    // 10.
    EXPECT_FALSE(Files::ReadAllBytes(dir / "big", &error, 9).has_value()) << "over the size limit";
    EXPECT_EQ(Files::ReadAllBytes(dir / "big", &error, 10).value_or(std::vector<uint8_t>{}).size(), 10u)
        << "at the limit";
}

namespace {

// Gives the permission bits of the path itself, since lstat does not follow a link, or 0 when the
// path cannot be examined.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
}

}  // namespace

// In a folder someone else can write to, a link planted at a temporary's name must not send the
// write elsewhere; what the game writes is the player's alone (files 0600, folders 0700).
TEST(Files, WritesNeverFollowAPlantedLinkAndAreOwnerOnly) {
    TestDirectory dir;
    const std::string victim = dir / "victim", target = dir / "main.save", temp = dir / "temp";
    Files::WriteAllBytes(victim, Bytes("precious"));
    std::filesystem::create_symlink(victim, temp);
    // Writing through the link would change victim and leave its text in danger, so the replace
    // has to discard the link and create a fresh temporary file of its own.
    ASSERT_TRUE(Files::ReplaceFileSafely(target, "", temp, Bytes("save"))) << "a stale name is no obstacle";
    EXPECT_EQ(Read(victim), "precious") << "the replace wrote through the planted link";
    EXPECT_EQ(Read(target), "save");
    EXPECT_EQ(ModeOf(target), 0600u);

    const std::string linked = dir / "device_id";
    std::filesystem::create_symlink(victim, linked);
    // A plain write has no temporary file to swap in, so a link at its destination makes it fail
    // instead of being replaced.
    EXPECT_FALSE(Files::WriteAllBytes(linked, Bytes("id")).ok) << "a plain write through a link";
    EXPECT_EQ(Read(victim), "precious");
    const std::string older = dir / "older.json";
    // The stream is a temporary and closes at the end of this statement. The mode is then set
    // explicitly, so the starting 0644 does not depend on the umask.
    std::ofstream(older) << "{}";
    ::chmod(older.c_str(), 0644);
    ASSERT_TRUE(Files::WriteAllBytes(older, Bytes("{ }")).ok);
    EXPECT_EQ(ModeOf(older), 0600u) << "a file written again becomes owner-only";

    // Two levels are missing here, and both must end up 0700, not just the innermost one.
    ASSERT_TRUE(Files::CreateDirectories(dir / "data/Saves"));
    EXPECT_EQ(ModeOf(dir / "data"), 0700u);
    EXPECT_EQ(ModeOf(dir / "data/Saves"), 0700u);

    // Two calls for the same target give different names, so two writers do not meet at one
    // temporary file.
    EXPECT_NE(Files::UniqueTempName(target), Files::UniqueTempName(target));
    // An empty result means there is nothing to complain about; otherwise the text states the
    // reason, as the two last checks show for a folder opened to everyone and for a plain file.
    EXPECT_EQ(Files::FolderNotPrivate(dir / "data"), "");
    EXPECT_EQ(Files::FolderNotPrivate(dir / "missing"), "") << "a folder made later is made private";
    ::chmod((dir / "data").c_str(), 0777);
    EXPECT_NE(Files::FolderNotPrivate(dir / "data").find("other users can write"), std::string::npos);
    EXPECT_NE(Files::FolderNotPrivate(victim).find("not a folder"), std::string::npos);
}
