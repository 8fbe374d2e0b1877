// The consent service: whether the player agreed to analytics and personalised advertising, asked
// once with the consent sheet and kept in the data directory ("consent.json"), changeable later
// from the settings screen through the privacy-options form.
//
//     platform::LocalConsentService consent({.file = dataDir + "/consent.json", .post = post});
//     consent.showForm = [](auto done) { sheet.Open(done); };          // the game's consent sheet
//     consent.RequestConsentInfoUpdate([&](auto error) {
//         consent.LoadAndShowConsentFormIfRequired([&](auto formError) { ... });
//     });
//
// Completions arrive later, through `post` (the main-thread queue), as a real SDK's would. Without
// a sheet (`showForm` empty: headless runs, tests) the form is not shown and the answer stays
// unknown, which counts as not refused. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class ConsentAnswer { Unknown, Accepted, Refused };
const char* ConsentAnswerName(ConsentAnswer answer);

// The privacy-options entry point's requirement (2: the game must offer it).
enum class PrivacyOptionsRequirementStatus { Unknown = 0, NotRequired = 1, Required = 2 };

// How the start treats a stored answer.
enum class ConsentMode {
    Stored,     // the stored answer; none: the sheet (when there is one)
    Ask,        // the sheet again, whatever is stored
    Accept,     // answered "accept" without asking (stored)
    Refuse,     // answered "refuse" without asking (stored)
};

using ConsentError = std::optional<std::string>;
using ConsentCallback = std::function<void(const ConsentError& error)>;
using FormPresenter = std::function<void(std::function<void(ConsentAnswer)> done)>;

class IConsentService {
public:
    virtual ~IConsentService() = default;
    virtual void RequestConsentInfoUpdate(ConsentCallback done) = 0;
    // Shows the form when the answer is needed; `done` when it is dismissed (or was not needed).
    virtual void LoadAndShowConsentFormIfRequired(ConsentCallback done) = 0;
    // The form again, from the settings screen.
    virtual void ShowPrivacyOptionsForm(ConsentCallback done) = 0;
    virtual PrivacyOptionsRequirementStatus PrivacyOptionsRequirement() const = 0;
    virtual ConsentAnswer Answer() const = 0;

    FormPresenter showForm;
    // Called after every change of the answer.
    std::function<void(ConsentAnswer)> onAnswerChanged;
};

struct LocalConsentOptions {
    std::string file;  // empty: nothing is kept
    ConsentMode mode = ConsentMode::Stored;
    std::function<void(std::function<void()>)> post;  // empty: completions run at once
};

class LocalConsentService final : public IConsentService {
public:
    explicit LocalConsentService(LocalConsentOptions options);

    void RequestConsentInfoUpdate(ConsentCallback done) override;
    void LoadAndShowConsentFormIfRequired(ConsentCallback done) override;
    void ShowPrivacyOptionsForm(ConsentCallback done) override;
    PrivacyOptionsRequirementStatus PrivacyOptionsRequirement() const override;
    ConsentAnswer Answer() const override { return answer; }

    // Stores an answer (the sheet's buttons end here).
    void SetAnswer(ConsentAnswer a);

private:
    void Later(std::function<void()> action);
    void ShowForm(ConsentCallback done);
    void Store();

    LocalConsentOptions options;
    ConsentAnswer answer = ConsentAnswer::Unknown;
    bool updated = false;
    bool askAgain = false;
    std::optional<std::string> readError;
};

}  // namespace platform
