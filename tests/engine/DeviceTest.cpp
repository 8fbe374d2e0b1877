/*
 * Checks a stored device identifier, the language derived from the environment, the filter in
 * front of the URL opener and the quit flag. These are static functions over process-wide state,
 * so the tests first put that state into a known condition: a scratch data directory, a recording
 * opener, cleared locale variables. Dropping the cached identifier plays the part of a restart,
 * which forces the next call back to the file.
 */
#include "engine/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Files.h"
#include "engine/TestDirectory.h"

using engine::Device;
using engine::Files;
using engine::SystemLanguage;
using testing_support::TestDirectory;

namespace {

// Points the data path at a scratch directory for one test. The cached identifier is dropped after
// each path change, or a value from the previous directory would survive. The destructor body runs
// before dir is destroyed, so the path is switched away while the directory still exists.
struct DataDirectory {
    TestDirectory dir;
    DataDirectory() {
        Files::SetPersistentDataPath(dir / "data");
        Device::ResetCachedIdentifier();
    }
    ~DataDirectory() {
        Files::SetPersistentDataPath("");
        Device::ResetCachedIdentifier();
    }
};

}  // namespace

TEST(Device, IdentifierIsMadeOnceAndKept) {
    DataDirectory data;
    const std::string id = Device::UniqueIdentifier();
    EXPECT_EQ(id.size(), 32u) << id;
    EXPECT_EQ(Files::ReadAllText(data.dir / "data/device_id").value_or(""), id + "\n") << "stored in the data dir";
    Device::ResetCachedIdentifier();
    EXPECT_EQ(Device::UniqueIdentifier(), id) << "the next run reads the same identifier";

    Files::WriteAllBytes(data.dir / "data/device_id", std::vector<uint8_t>{'x', '\n'});
    Device::ResetCachedIdentifier();
    const std::string remade = Device::UniqueIdentifier();
    EXPECT_EQ(remade.size(), 32u) << "a damaged file gives a new identifier";
    EXPECT_NE(remade, id);
}

TEST(Device, SystemLanguageFromTheLocale) {
    struct Case {
        const char* lang;
        SystemLanguage expected;
        const char* code;
    };
    // The code is the part before an underscore, dot or at sign. "C" and an empty locale count as
    // English, while ja has no enum value of its own and gives Other but keeps its code.
    const Case cases[] = {
        {"fr_FR.UTF-8", SystemLanguage::French, "fr"},     {"de_DE", SystemLanguage::German, "de"},
        {"pt_BR.UTF-8", SystemLanguage::Portuguese, "pt"}, {"ru", SystemLanguage::Russian, "ru"},
        {"es_ES@euro", SystemLanguage::Spanish, "es"},     {"C.UTF-8", SystemLanguage::English, "en"},
        {"ja_JP.UTF-8", SystemLanguage::Other, "ja"},      {"", SystemLanguage::English, "en"},
    };
    // These variables take precedence over LANG, so a value inherited from the developer's shell
    // would hide the cases below.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Device::GetSystemLanguage(), c.expected) << c.lang;
        EXPECT_EQ(Device::SystemLanguageCode(), c.code) << c.lang;
    }
    setenv("LANGUAGE", "de:fr", 1);
    EXPECT_EQ(Device::GetSystemLanguage(), SystemLanguage::German) << "first of the LANGUAGE list wins over LANG";
    unsetenv("LANGUAGE");
}

TEST(Device, OnlyWebAndMailAddressesAreOpened) {
    std::vector<std::string> opened;
    // The recorder accepts whatever it gets, so a false result below can come only from the check
    // made before the opener is called.
    Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const char* good[] = {"https://example.com/store?id=1", "HTTP://example.com", "mailto:support@example.com"};
    const char* bad[] = {"file:///etc/passwd",
                         "javascript:alert(1)",
                         "https://example.com/a b",
                         "https://x\n--help",
                         "-https://x",
                         "https://",
                         ""};
    for (const char* url : good) EXPECT_TRUE(Device::OpenURL(url)) << url;
    for (const char* url : bad) EXPECT_FALSE(Device::OpenURL(url)) << url << " must be refused";
    EXPECT_EQ(opened.size(), std::size(good)) << "refused addresses never reach the opener";
    // An empty function removes the recorder, so the next call goes through the real launch path.
    Device::SetUrlOpener({});

    // Without xdg-open on the PATH there is nothing to start: the caller hears so (it tells the player).
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(Device::OpenURL("https://example.com/store"));
    setenv("PATH", path.c_str(), 1);
}

TEST(Device, QuitRequest) {
    // The flag belongs to the process, so it is cleared before the test and again after it.
    Device::ClearQuitRequest();
    EXPECT_FALSE(Device::IsQuitRequested());
    Device::Quit();
    EXPECT_TRUE(Device::IsQuitRequested()) << "quit is remembered until the loop reads it";
    Device::ClearQuitRequest();
}
