// The cloud storages: the local cloud folder, WebDAV against a real Apache httpd with mod_dav, and
// the WebDAV client's answers to a misbehaving server.
#include "platform/cloud/LocalCloudStorage.h"
#include "platform/cloud/WebDavStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/TestDirectory.h"
#include "platform/TestHttpServer.h"
#include "platform/WebDavTestServer.h"

using namespace platform;
using testing_support::PumpedQueue;
using testing_support::TestDirectory;
using testing_support::TestHttpServer;
using testing_support::WebDavTestServer;

namespace {

// Iterators do not convert to bytes, so the braces pick the vector's range constructor and copy
// every character.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Runs one storage operation to its answer.
template <class Start>
CloudAnswer Await(PumpedQueue& queue, Start start) {
    // Optional, so that the wait can tell "not answered yet" from an answer that reports a
    // failure.
    std::optional<CloudAnswer> answer;
    start([&](const CloudAnswer& a) { answer = a; });
    EXPECT_TRUE(queue.RunUntil([&] { return answer.has_value(); })) << "the storage answered";
    // If the wait gives up, the caller gets a default answer and goes on to its own checks, where
    // value() would have thrown.
    return answer.value_or(CloudAnswer{});
}

// Keeps failure messages readable in all three cases, including a failed answer that carries no
// error, where reading the error would be invalid.
std::string Describe(const CloudAnswer& a) {
    return a.ok ? "ok" : (a.error ? a.error->ToString() : "failed without an error");
}

// The round trip every storage must make: missing file, upload with metadata, read back, replace,
// delete, and unsafe paths refused.
void RoundTrip(ICloudStorage& cloud, PumpedQueue& q) {
    // Nothing here makes the "saves" folder, so the first upload has to create it as well.
    const std::string path = "saves/alex_nss.save";
    CloudAnswer missing = Await(q, [&](auto cb) { cloud.GetMetadata(path, cb); });
    EXPECT_TRUE(missing.IsNotFound()) << "no file yet: " << Describe(missing);
    EXPECT_TRUE(Await(q, [&](auto cb) { cloud.GetBytes(path, 100, cb); }).IsNotFound());

    // The metadata holds quotes, angle brackets, an ampersand and an empty value, which a storage
    // that writes them unescaped into XML or JSON would spoil.
    CloudAnswer put = Await(q, [&](auto cb) {
        cloud.PutBytes(path, Bytes("first save"), {{"hc", "12"}, {"chapter", "Ch<1>&\"2\""}, {"tovik", ""}}, cb);
    });
    // A fatal assertion returns from this helper only, which is why the helper is void. The
    // calling test goes on after it.
    ASSERT_TRUE(put.ok) << Describe(put);
    // The bound also catches a wrong unit: the present time in seconds has ten digits, far below
    // this thirteen-digit number.
    EXPECT_GT(put.metadata.updatedMs, 1600000000000) << "the upload answers with the storage's updated time";

    CloudAnswer meta = Await(q, [&](auto cb) { cloud.GetMetadata(path, cb); });
    ASSERT_TRUE(meta.ok) << Describe(meta);
    EXPECT_EQ(meta.metadata.updatedMs, put.metadata.updatedMs);
    EXPECT_EQ(meta.metadata.custom["hc"], "12");
    EXPECT_EQ(meta.metadata.custom["chapter"], "Ch<1>&\"2\"") << "values with markup characters come back as they went";

    CloudAnswer got = Await(q, [&](auto cb) { cloud.GetBytes(path, 100, cb); });
    ASSERT_TRUE(got.ok) << Describe(got);
    EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), "first save");
    // "first save" is 10 bytes against a limit of 5. The answer must be an error, not the first
    // five bytes, which could pass for a whole file.
    CloudAnswer small = Await(q, [&](auto cb) { cloud.GetBytes(path, 5, cb); });
    ASSERT_FALSE(small.ok);
    EXPECT_EQ(small.error->code, CloudErrorCode::TooLarge) << "a file over the limit is not handed out";

    CloudAnswer again = Await(q, [&](auto cb) { cloud.PutBytes(path, Bytes("second"), {{"hc", "3"}}, cb); });
    ASSERT_TRUE(again.ok) << Describe(again);
    // Equal times are allowed because HTTP dates count whole seconds, so two quick uploads to a
    // WebDAV server can share one.
    EXPECT_GE(again.metadata.updatedMs, put.metadata.updatedMs);
    EXPECT_EQ(again.metadata.custom["hc"], "3");
    got = Await(q, [&](auto cb) { cloud.GetBytes(path, 100, cb); });
    EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), "second") << "an upload replaces the file";

    EXPECT_TRUE(Await(q, [&](auto cb) { cloud.Delete(path, cb); }).ok);
    EXPECT_TRUE(Await(q, [&](auto cb) { cloud.GetBytes(path, 100, cb); }).IsNotFound()) << "deleted";
    EXPECT_TRUE(Await(q, [&](auto cb) { cloud.Delete(path, cb); }).IsNotFound()) << "deleting twice";

    // Covers a parent step at the start and in the middle, an absolute path, an empty segment, a
    // space and an empty path. Each must give BadPath and not some general failure.
    for (const char* bad : {"../escape", "saves/../../x", "/abs", "saves//x", "saves/a b", ""}) {
        CloudAnswer refused = Await(q, [&](auto cb) { cloud.PutBytes(bad, Bytes("x"), {}, cb); });
        ASSERT_FALSE(refused.ok) << bad;
        EXPECT_EQ(refused.error->code, CloudErrorCode::BadPath) << bad;
    }
}

}  // namespace

TEST(LocalCloudStorage, KeepsFilesAndMetadataInTheFolderAsTheBucketDoes) {
    TestDirectory dir;
    PumpedQueue queue;
    LocalCloudStorage cloud(dir.Path(), queue.Poster());
    RoundTrip(cloud, queue);
}

TEST(LocalCloudStorage, UpdatedTimesOnlyGoForwardAndMissingMetadataIsNoDate) {
    TestDirectory dir;
    PumpedQueue queue;
    LocalCloudStorage cloud(dir.Path(), queue.Poster());
    int64_t clock = 2000000000000;
    // The clock is captured by reference, so changing the variable between uploads changes the
    // time the storage sees.
    cloud.nowMs = [&] { return clock; };
    const CloudAnswer first = Await(queue, [&](auto cb) { cloud.PutBytes("saves/u_nss.save", Bytes("a"), {}, cb); });
    // The clock now reads 1999999940000, before the first upload. Since the stored time may not go
    // back, the second upload gets the first one's time plus one, 2000000000001.
    clock -= 60000;  // the machine's clock was put back a minute
    const CloudAnswer second = Await(queue, [&](auto cb) { cloud.PutBytes("saves/u_nss.save", Bytes("b"), {}, cb); });
    EXPECT_EQ(first.metadata.updatedMs, 2000000000000);
    EXPECT_EQ(second.metadata.updatedMs, 2000000000001) << "a later upload is always later";

    // The metadata lies in its own file beside the save, so removing it leaves the bytes in place
    // and the lookup still succeeds.
    std::filesystem::remove(dir / "saves/u_nss.save.meta");
    const CloudAnswer bare = Await(queue, [&](auto cb) { cloud.GetMetadata("saves/u_nss.save", cb); });
    EXPECT_TRUE(bare.ok);
    EXPECT_EQ(bare.metadata.updatedMs, 0) << "a file without metadata has no date";
    // This is valid JSON with the wrong types, a string for the time and a number for the custom
    // values, so parsing without an error is not enough to accept it.
    std::ofstream(dir / "saves/u_nss.save.meta") << "{\"updatedMs\": \"soon\", \"custom\": 7}";
    const CloudAnswer lying = Await(queue, [&](auto cb) { cloud.GetMetadata("saves/u_nss.save", cb); });
    EXPECT_TRUE(lying.ok);
    EXPECT_EQ(lying.metadata.updatedMs, 0) << "unreadable metadata counts as none";
}

// Someone who can write to the cloud folder plants links at the names a temporary file of this
// process would have had: the upload writes neither through them nor anywhere but its own file.
TEST(LocalCloudStorage, AnUploadNeverWritesThroughAPlantedLink) {
    TestDirectory dir;
    PumpedQueue queue;
    LocalCloudStorage cloud(dir.Path(), queue.Poster());
    const std::string victim = dir / "victim";
    std::ofstream(victim) << "precious";
    std::filesystem::create_directories(dir / "saves");
    const std::string file = dir / "saves/u_nss.save";
    for (const std::string& name : {file + ".tmp", file + ".tmp-" + std::to_string(::getpid()),
                                    file + ".meta.tmp-" + std::to_string(::getpid())})
        std::filesystem::create_symlink(victim, name);
    // The upload must succeed although these names are taken. Giving up at the first link would
    // keep the victim whole but lose the save.
    const CloudAnswer put = Await(queue, [&](auto cb) { cloud.PutBytes("saves/u_nss.save", Bytes("mine"), {}, cb); });
    ASSERT_TRUE(put.ok) << Describe(put);
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "precious") << "the upload wrote through a planted link";
    // Only the owner may read and write the stored save, with no rights for group or others.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(WebDavStorage, KeepsFilesAndMetadataOnARealServer) {
    WebDavTestServer dav;
    ASSERT_TRUE(dav.Started()) << dav.Problem();
    PumpedQueue queue;
    WebDavOptions options{dav.Url("/zodirid/"), dav.User(), dav.Password(), dav.CertificateFile()};
    WebDavStorage cloud(options, queue.Poster());
    ASSERT_EQ(cloud.ConfigurationError(), "");
    // The account check runs before any file is sent and also creates the game's folder, which is
    // then looked up on the server's disk.
    CloudAnswer account = Await(queue, [&](auto cb) { cloud.CheckAccount(cb); });
    ASSERT_TRUE(account.ok) << Describe(account);
    EXPECT_TRUE(std::filesystem::is_directory(dav.DocumentRoot() + "/zodirid")) << "the game's folder was made";
    RoundTrip(cloud, queue);
    EXPECT_EQ(cloud.Describe().find(dav.Password()), std::string::npos) << "the password is never described";
}

// Each way an account check fails has its own reason, which the sign-in form puts in words.
TEST(WebDavStorage, AnAccountCheckSaysWhyItFailed) {
    WebDavTestServer dav;
    ASSERT_TRUE(dav.Started()) << dav.Problem();
    // Started for real and then stopped, so that its address, user and certificate are all genuine
    // and the missing listener is the one thing wrong.
    WebDavTestServer gone;
    ASSERT_TRUE(gone.Started()) << gone.Problem();
    gone.Stop();  // nothing listens on its port any more
    PumpedQueue queue;
    // Each row departs from working options in one point, so the code it gets can come from that
    // point alone. In the last row the parent folder is missing, and WebDAV does not create
    // missing parents along with a folder.
    const struct {
        const char* what;
        WebDavOptions options;
        CloudErrorCode code;
    } cases[] = {
        {"wrong password", {dav.Url("/"), dav.User(), "not-the-password", dav.CertificateFile()},
         CloudErrorCode::NotAuthenticated},
        {"a certificate nobody vouches for", {dav.Url("/"), dav.User(), dav.Password(), ""}, CloudErrorCode::Certificate},
        {"nothing listens on the port", {gone.Url("/"), gone.User(), gone.Password(), gone.CertificateFile()},
         CloudErrorCode::Network},
        {"a folder in a folder that does not exist", {dav.Url("/none/zodirid/"), dav.User(), dav.Password(), dav.CertificateFile()},
         CloudErrorCode::NotAFolder},
    };
    for (const auto& c : cases) {
        WebDavStorage cloud(c.options, queue.Poster());
        CloudAnswer a = Await(queue, [&](auto cb) { cloud.CheckAccount(cb); });
        ASSERT_FALSE(a.ok) << c.what;
        ASSERT_TRUE(a.error) << c.what;
        EXPECT_EQ(a.error->code, c.code) << c.what << ": " << a.error->ToString();
        EXPECT_EQ(a.error->message.find(c.options.password), std::string::npos) << c.what << ": no password in errors";
    }
}

TEST(WebDavStorage, AMisbehavingServerGivesAClearFailure) {
    // Every path has its own canned behaviour, so one server serves all the cases. The path ending
    // in none_nss.save is given no answer here and stands for the missing file.
    TestHttpServer server;
    server.Answer("/dav/saves/auth_nss.save", 401, "who are you");
    server.Answer("/dav/saves/down_nss.save", 503, "maintenance");
    server.Answer("/dav/saves/full_nss.save", 507, "quota");
    server.Hang("/dav/saves/slow_nss.save");
    // The status says success and only the body is cut short. Taking it as complete would hand out
    // half a save.
    server.Truncate("/dav/saves/cut_nss.save", 200, "half of a save");
    server.Answer("/dav/saves/odd_nss.save", 207, "<not xml");
    PumpedQueue queue;
    WebDavOptions options{server.Url("/dav/"), "alex", "secret", ""};
    // Bounds the wait on the hanging path, which then ends as a Network failure instead of holding
    // up the test.
    options.totalTimeoutMs = 300;
    WebDavStorage cloud(options, queue.Poster());

    struct Case {
        const char* what;
        std::string path;
        bool upload;
        CloudErrorCode code;
    } cases[] = {
        {"wrong credentials", "saves/auth_nss.save", false, CloudErrorCode::NotAuthenticated},
        {"server error", "saves/down_nss.save", false, CloudErrorCode::Server},
        {"storage full", "saves/full_nss.save", true, CloudErrorCode::QuotaExceeded},
        {"no answer", "saves/slow_nss.save", false, CloudErrorCode::Network},
        {"truncated body", "saves/cut_nss.save", false, CloudErrorCode::BadAnswer},
        {"missing file", "saves/none_nss.save", false, CloudErrorCode::NotFound},
    };
    for (const Case& c : cases) {
        CloudAnswer a = Await(queue, [&](auto cb) {
            // Only the storage-full case uploads, since running out of space concerns writing. The
            // other cases read.
            if (c.upload)
                cloud.PutBytes(c.path, Bytes("save"), {{"hc", "1"}}, cb);
            else
                cloud.GetBytes(c.path, 1000, cb);
        });
        ASSERT_FALSE(a.ok) << c.what;
        ASSERT_TRUE(a.error) << c.what;
        EXPECT_EQ(a.error->code, c.code) << c.what << ": " << a.error->ToString();
        // "secret" is the password given in the options above, and error texts may end up on
        // screen or in a log.
        EXPECT_EQ(a.error->message.find("secret"), std::string::npos) << c.what;
    }
    // Metadata the server garbles: no values and no date, never made up ones.
    CloudAnswer odd = Await(queue, [&](auto cb) { cloud.GetMetadata("saves/odd_nss.save", cb); });
    // 207 is a success status, so the answer stays ok although its body cannot be read as XML.
    EXPECT_TRUE(odd.ok);
    EXPECT_EQ(odd.metadata.updatedMs, 0);
    EXPECT_TRUE(odd.metadata.custom.empty());
}

TEST(WebDavStorage, AddressesAndDates) {
    // Plain http is accepted for this machine only. The host has to be compared whole:
    // "127.0.0.1.example.org" starts like the loopback address but names another host.
    struct {
        const char* url;
        bool ok;
    } addresses[] = {
        {"https://cloud.example.org/remote.php/dav/files/a/", true},
        {"http://127.0.0.1:8080/dav/", true},
        {"http://localhost/dav/", true},
        {"http://cloud.example.org/dav/", false},  // the password would travel in the clear
        {"http://127.0.0.1.example.org/", false},
        {"ftp://127.0.0.1/", false},
        {"cloud.example.org", false},
    };
    for (const auto& a : addresses) EXPECT_EQ(IsAcceptableWebDavAddress(a.url), a.ok) << a.url;
    PumpedQueue queue;
    WebDavStorage plain({"http://cloud.example.org/dav/", "alex", "pw", ""}, queue.Poster());
    EXPECT_NE(plain.ConfigurationError(), "");
    // A refused address does not make the constructor fail. The problem is kept for
    // ConfigurationError, and each request still gets an answer, so callers are not left waiting.
    CloudAnswer refused = Await(queue, [&](auto cb) { plain.GetMetadata("saves/a_nss.save", cb); });
    EXPECT_FALSE(refused.ok) << "nothing is sent to a refused address";

    // The result is in milliseconds since 1970. The day starts at 1798070400 s and 14:42:07 adds
    // 52927 s, which gives 1798123327 s, times 1000.
    EXPECT_EQ(WebDavStorage::ParseHttpDate("Thu, 24 Dec 2026 14:42:07 GMT"), 1798123327000);
    EXPECT_EQ(WebDavStorage::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777000);
    EXPECT_EQ(WebDavStorage::ParseHttpDate("yesterday"), 0);
    // The shape is right but the month is unknown, so the result is 0, the same value that stands
    // for no date elsewhere.
    EXPECT_EQ(WebDavStorage::ParseHttpDate("Thu, 24 Foo 2026 14:42:07 GMT"), 0);
}
