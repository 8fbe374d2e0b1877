// Device: what the game asks of the device it runs on: a unique identifier (generated once and kept in
// the data directory), the system language, the application version, opening an outside page, and the
// request to quit.
//
// Main thread only, except IsQuitRequested, which any thread may read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class SystemLanguage { Unknown, English, French, German, Spanish, Portuguese, Russian, Italian, Other };

class Device {
public:
    // A 32-character lowercase hex identifier, made the first time and kept in the data directory's
    // "device_id" file, so it stays the same across runs. If that file cannot be written the identifier
    // lasts for this run only. Empty never happens.
    static std::string UniqueIdentifier();
    // Forgets the cached identifier (the data directory changed, or a test wants a fresh read).
    static void ResetCachedIdentifier();

    // From the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, first non-empty): "fr_FR.UTF-8" -> French.
    // "C", "POSIX" or nothing at all count as English, as on a desktop without a locale.
    static SystemLanguage GetSystemLanguage();
    // The two-letter code of that setting ("fr"), "en" when unset.
    static std::string SystemLanguageCode();
    static const char* SystemLanguageName(SystemLanguage language);

    // The application's version ("0.1.0").
    static std::string ApplicationVersion();

    // Opens an outside page in the desktop's browser, without a shell: xdg-open is started with the
    // address as its only argument (in the web build, a new tab of the page's browser). Only http,
    // https and mailto addresses are opened; anything else is refused (false, warning). Returns whether
    // the opener could be started (false without xdg-open on the PATH).
    static bool OpenURL(std::string_view url);
    // Replaces the opener (tests, headless runs); an empty function puts xdg-open back.
    static void SetUrlOpener(std::function<bool(const std::string& url)> opener);
    // Whether the address is one OpenURL would open.
    static bool IsOpenableUrl(std::string_view url);

    // The quit request: the app's frame loop ends at the next frame when it is set.
    static void Quit();
    static bool IsQuitRequested();
    static void ClearQuitRequest();
};

}  // namespace engine
