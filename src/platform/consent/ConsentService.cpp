// The local consent service (see ConsentService.h).
#include "platform/consent/ConsentService.h"

#include "engine/DateTime.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <nlohmann/json.hpp>

namespace platform {

// Keeps one consent answer in memory and in a small JSON file, and decides when the sheet has to
// be shown. The constructor loads the file, then applies the start mode; the info update turns a
// damaged file into a new question; the form calls end in SetAnswer, which stores before it
// notifies. Completions go through options.post, except the one after a shown form, which runs
// inside the sheet's own callback.
const char* ConsentAnswerName(ConsentAnswer answer) {
    switch (answer) {
        case ConsentAnswer::Accepted: return "accepted";
        case ConsentAnswer::Refused: return "refused";
        case ConsentAnswer::Unknown: return "unknown";
    }
    return "unknown";
}

LocalConsentService::LocalConsentService(LocalConsentOptions o) : options(std::move(o)) {
    if (!options.file.empty() && engine::Files::FileExists(options.file)) {
        auto text = engine::Files::ReadAllText(options.file);
        // With exceptions off, broken JSON parses to a discarded value, which is not an object, so
        // it ends as an empty string just like an unreadable file.
        nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        const std::string stored = j.is_object() && j.contains("Answer") && j["Answer"].is_string()
                                       ? j["Answer"].get<std::string>()
                                       : std::string();
        // Only these two words count: {"Answer":"maybe"} leaves the answer Unknown and sets
        // readError, which the next RequestConsentInfoUpdate hands to its caller.
        if (stored == "accepted")
            answer = ConsentAnswer::Accepted;
        else if (stored == "refused")
            answer = ConsentAnswer::Refused;
        else
            readError = options.file + " is damaged";
    }
    switch (options.mode) {
        case ConsentMode::Stored: break;
        case ConsentMode::Ask: askAgain = true; break;
        // onAnswerChanged is still empty during construction, so an answer set by the mode is
        // stored but notifies nobody.
        case ConsentMode::Accept: SetAnswer(ConsentAnswer::Accepted); break;
        case ConsentMode::Refuse: SetAnswer(ConsentAnswer::Refused); break;
    }
}

void LocalConsentService::Later(std::function<void()> action) {
    if (options.post)
        options.post(std::move(action));
    else
        action();
}

void LocalConsentService::RequestConsentInfoUpdate(ConsentCallback done) {
    Later([this, done] {
        updated = true;
        ConsentError error;
        if (readError) {
            // A damaged answer is asked again: nothing is assumed from it.
            error = *readError + ": the consent is asked again";
            readError.reset();
            askAgain = true;
        }
        if (done) done(error);
    });
}

void LocalConsentService::LoadAndShowConsentFormIfRequired(ConsentCallback done) {
    // In Ask mode a stored "accepted" still gives true here, while Answer() keeps returning
    // Accepted until the sheet is answered.
    const bool required = askAgain || answer == ConsentAnswer::Unknown;
    if (!required || !showForm) {
        Later([done] {
            if (done) done(std::nullopt);
        });
        return;
    }
    ShowForm(std::move(done));
}

void LocalConsentService::ShowPrivacyOptionsForm(ConsentCallback done) {
    if (!showForm) {
        Later([done] {
            if (done) done(std::string("no consent form on this screen"));
        });
        return;
    }
    ShowForm(std::move(done));
}

void LocalConsentService::ShowForm(ConsentCallback done) {
    showForm([this, done](ConsentAnswer a) {
        askAgain = false;
        // Unknown from the sheet keeps the previous answer and the file; without a previous
        // answer, the next LoadAndShowConsentFormIfRequired asks again.
        if (a != ConsentAnswer::Unknown) SetAnswer(a);
        if (done) done(std::nullopt);
    });
}

PrivacyOptionsRequirementStatus LocalConsentService::PrivacyOptionsRequirement() const {
    if (!updated) return PrivacyOptionsRequirementStatus::Unknown;
    // The player may always change the answer once the sheet can be shown.
    return showForm ? PrivacyOptionsRequirementStatus::Required : PrivacyOptionsRequirementStatus::NotRequired;
}

void LocalConsentService::SetAnswer(ConsentAnswer a) {
    const bool changed = a != answer;
    answer = a;
    Store();
    if (changed && onAnswerChanged) onAnswerChanged(answer);
}

void LocalConsentService::Store() {
    if (options.file.empty()) return;
    const std::string text =
        nlohmann::json{{"Answer", ConsentAnswerName(answer)},
                       {"At", engine::DateTime::UtcNow().ToIso8601()}}
            .dump();
    engine::Files::CreateDirectories(engine::Files::DirectoryName(options.file));
    // The bytes are a view into `text`, which has to live until this call returns. A failed write
    // is only logged, and the answer in memory stands.
    auto r = engine::Files::ReplaceFileSafely(options.file, "", options.file + ".tmp",
                                              {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!r) engine::Log::Error("[Privacy] The consent answer could not be kept: {0}", r.error);
}

}  // namespace platform
