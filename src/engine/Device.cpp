// Device: identifier file, locale from the environment, xdg-open through fork/exec (a new tab in the
// web build), quit flag.
#include "engine/Device.h"

#include <sys/wait.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <random>

#include <fmt/format.h>

#include "engine/Files.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Guards cachedIdentifier and urlOpener. It is not recursive, so code holding it must not call
// another Device function that locks it. The quit flag is atomic and does without it.
std::mutex deviceMutex;
std::string cachedIdentifier;
std::function<bool(const std::string&)> urlOpener;
std::atomic<bool> quitRequested{false};

// Accepts exactly 32 lowercase hex digits, the form NewIdentifier writes; uppercase digits are
// rejected.
bool IsIdentifier(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string NewIdentifier() {
    std::random_device device;
    std::string id;
    // Zero padding keeps each 32-bit word at eight digits, so four words always give 32. Unpadded,
    // a word of 0x1f would add only "1f" and the stored id would fail IsIdentifier on the next
    // start.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<uint32_t>(device()));
    return id;
}

// Returns the first of these variables that yields text, or an empty string when none does.
std::string LocaleSetting() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0') {
            std::string text(value);
            // LANGUAGE may be a priority list: "de:en" is cut to "de". A list that starts with a
            // colon is cut to nothing, and the search moves on to the next variable.
            if (const size_t colon = text.find(':'); colon != std::string::npos) text.resize(colon);
            if (!text.empty()) return text;
        }
    }
    return "";
}

#ifndef __EMSCRIPTEN__
// Whether an executable of that name is in one of PATH's folders.
bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Without another colon the rest becomes empty, which ends the loop after the last folder.
        // "/usr/bin:/bin" gives "/usr/bin", then "/bin".
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) continue;
        const std::string candidate = std::string(folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Starts xdg-open detached: the intermediate child exits at once (and is reaped here), so the opener
// never becomes a zombie of the game. False when there is no xdg-open to start.
bool SpawnXdgOpen(const std::string& url) {
    if (!OnPath("xdg-open")) {
        Log::Warning("No browser opener (xdg-open) on this system: {0} is not opened.", url);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::fork() == 0) {
            // The address is an argument of its own and no shell parses it, so characters such as
            // '&' or ';' need no quoting.
            char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
            ::execvp("xdg-open", argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    // A signal can interrupt the wait before the child is reaped, so EINTR means waiting again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // This is the exit status of the intermediate child, not of xdg-open: true does not mean that
    // a page was shown.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

// Looks in the cache, then in the file, and only then makes a new id. The lock is held throughout,
// so threads making the first call together get the same id instead of each writing its own.
std::string Device::UniqueIdentifier() {
    std::lock_guard lock(deviceMutex);
    if (!cachedIdentifier.empty()) return cachedIdentifier;
    const std::string dir = Files::PersistentDataPath();
    const std::string path = Files::Combine(dir, "device_id");
    if (auto stored = Files::ReadAllText(path)) {
        std::string text = *stored;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        if (IsIdentifier(text)) return cachedIdentifier = text;
        Log::Warning("Device id file is damaged, making a new one: {0}", path);
    }
    // Cached before it is stored: if writing fails, the id still stays the same until the cache is
    // reset or the process ends, and only a warning is logged.
    cachedIdentifier = NewIdentifier();
    const std::string line = cachedIdentifier + "\n";
    const auto* data = reinterpret_cast<const uint8_t*>(line.data());
    FileResult result = Files::CreateDirectories(dir);
    // Skipped when the folder could not be created, so the warning below carries the error of
    // whichever step failed first.
    if (result) result = Files::WriteAllBytes(path, {data, line.size()});
    if (!result) Log::Warning("Could not store the device id: {0}", result.error);
    return cachedIdentifier;
}

// Forgets only the copy in memory. The file stays, so the next UniqueIdentifier call reads it
// again.
void Device::ResetCachedIdentifier() {
    std::lock_guard lock(deviceMutex);
    cachedIdentifier.clear();
}

std::string Device::SystemLanguageCode() {
    const std::string setting = LocaleSetting();
    // The C and POSIX locales name no language, and "C.UTF-8" would otherwise come out as the code
    // "c".
    if (setting.empty() || setting == "C" || setting == "POSIX" || setting.rfind("C.", 0) == 0) return "en";
    std::string code;
    // Keeps the leading letters in lowercase: "pt_BR.UTF-8" stops at the underscore and gives
    // "pt".
    for (char c : setting) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code.empty() ? "en" : code;
}

// Never returns Unknown: a missing locale already arrives here as "en", and a code not listed,
// such as "ja", becomes Other.
SystemLanguage Device::GetSystemLanguage() {
    const std::string code = SystemLanguageCode();
    if (code == "en") return SystemLanguage::English;
    if (code == "fr") return SystemLanguage::French;
    if (code == "de") return SystemLanguage::German;
    if (code == "es") return SystemLanguage::Spanish;
    if (code == "pt") return SystemLanguage::Portuguese;
    if (code == "ru") return SystemLanguage::Russian;
    if (code == "it") return SystemLanguage::Italian;
    return SystemLanguage::Other;
}

const char* Device::SystemLanguageName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::French:
            return "French";
        case SystemLanguage::German:
            return "German";
        case SystemLanguage::Spanish:
            return "Spanish";
        case SystemLanguage::Portuguese:
            return "Portuguese";
        case SystemLanguage::Russian:
            return "Russian";
        case SystemLanguage::Italian:
            return "Italian";
        case SystemLanguage::Other:
            return "Other";
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enum. With no default label, a compiler that checks switches can report a language added
        // without a name.
        case SystemLanguage::Unknown:
            break;
    }
    return "Unknown";
}

std::string Device::ApplicationVersion() {
    return ZODIRID_VERSION;
}

bool Device::IsOpenableUrl(std::string_view url) {
    const auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!(startsWith("https://") || startsWith("http://") || startsWith("mailto:"))) return false;
    // No control characters or spaces: an address is one token.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("Refusing to open an address that is not a web or mail address: {0}", url);
        return false;
    }
    std::function<bool(const std::string&)> opener;
    {
        // The opener is copied under the lock and called after its release, so it may itself call
        // SetUrlOpener or UniqueIdentifier without deadlocking.
        std::lock_guard lock(deviceMutex);
        opener = urlOpener;
    }
    // A string_view need not end in a null character, but the calls below need a C string.
    const std::string address(url);
    if (opener) return opener(address);
#ifdef __EMSCRIPTEN__
    // In a browser the page is opened in a new tab (the game's own stays where it is).
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, address.c_str());
    return true;
#else
    return SpawnXdgOpen(address);
#endif
}

// An empty function restores the platform's own way of opening. Even with an opener set, OpenURL
// still checks the address first.
void Device::SetUrlOpener(std::function<bool(const std::string& url)> opener) {
    std::lock_guard lock(deviceMutex);
    urlOpener = std::move(opener);
}

// Only raises a flag; nothing stops here. It stays raised until ClearQuitRequest, so code that
// polls it later still sees the request.
void Device::Quit() {
    quitRequested = true;
}
bool Device::IsQuitRequested() {
    return quitRequested;
}
void Device::ClearQuitRequest() {
    quitRequested = false;
}

}  // namespace engine
