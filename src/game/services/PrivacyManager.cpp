// PrivacyManager (see PrivacyManager.h).
#include "game/services/PrivacyManager.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "game/shell/GameManager.h"

namespace game {

namespace {

// Sets the flag the hub's services wait for. Each path through the consent step must end up here,
// or the services stay unstarted.
void LetServicesStart() {
    if (GameManager::instance) GameManager::instance->canInitServices = true;
}

}  // namespace

PrivacyManager::PrivacyManager() = default;
PrivacyManager::~PrivacyManager() = default;

void PrivacyManager::SetConsentService(std::unique_ptr<platform::IConsentService> service) {
    consent = std::move(service);
    // The handler sits on the service, so each new service needs it set again, while listeners of
    // onConsentChanged stay subscribed through a swap.
    if (consent)
        consent->onAnswerChanged = [this](platform::ConsentAnswer a) {
            engine::Log::Info("[Privacy] Consent {0}.", platform::ConsentAnswerName(a));
            onConsentChanged.Invoke(a);
        };
}

void PrivacyManager::StartPrivacyManager() {
    engine::Log::Info("[Privacy] Starting Privacy Manager");
    // Hidden until the consent step has found out whether the service requires a privacy entry.
    if (PrivacyManagerButton) PrivacyManagerButton->SetActive(false);
    if (!consent) {
        engine::Log::Warning("[Privacy] No consent service: services start without asking.");
        LetServicesStart();
        return;
    }
    consent->RequestConsentInfoUpdate([this](const platform::ConsentError& error) { OnConsentInfoUpdated(error); });
}

void PrivacyManager::OnConsentInfoUpdated(const platform::ConsentError& error) {
    if (error) {
        engine::Log::Error("[Privacy] {0}", *error);
        // After a failed update the services start before the form is shown, unlike the normal
        // path, where they wait for the form to finish.
        LetServicesStart();
        // The answer is asked again all the same; services do not wait for it.
        consent->LoadAndShowConsentFormIfRequired([](const platform::ConsentError&) {});
        return;
    }
    // Runs once the form is done or was not needed. The requirement is read only now, after the
    // information update and the form. A form error is logged and the services start all the same.
    consent->LoadAndShowConsentFormIfRequired([this, error](const platform::ConsentError& formError) {
        if (PrivacyManagerButton)
            PrivacyManagerButton->SetActive(consent->PrivacyOptionsRequirement() ==
                                            platform::PrivacyOptionsRequirementStatus::Required);
        if (formError) engine::Log::Error("[Privacy] {0}", *formError);
        LetServicesStart();
    });
}

void PrivacyManager::ShowConsentDialog() {
    engine::Log::Info("Showing privacy options form.");
    if (!consent) return;
    consent->ShowPrivacyOptionsForm([](const platform::ConsentError& error) {
        if (error) engine::Log::Error("Error showing privacy options form with error: {0}", *error);
    });
}

platform::ConsentAnswer PrivacyManager::CurrentAnswer() const {
    // Without a service the answer is Unknown, which the two checks below let through: only an
    // explicit refusal turns analytics or personalised ads off.
    return consent ? consent->Answer() : platform::ConsentAnswer::Unknown;
}

bool PrivacyManager::CanCollectAnalytics() const {
    return CurrentAnswer() != platform::ConsentAnswer::Refused;
}

bool PrivacyManager::CanShowPersonalisedAds() const {
    return CurrentAnswer() != platform::ConsentAnswer::Refused;
}

}  // namespace game
