// PrivacyManager: the consent step that gates the start of every other service, and the answer
// the analytics and the ads read.
//
//   StartPrivacyManager   update the consent information -> show the consent sheet when the answer
//                         is needed -> the settings' privacy button shown when the service asks for
//                         it -> the hub's canInitServices (also after an error: nothing blocks)
//   ShowConsentDialog     the settings' privacy button: the sheet again, the answer may change
//
// Refusing turns off the analytics (CanCollectAnalytics) and the personalised parts of the ads
// (CanShowPersonalisedAds); an unknown answer (no sheet was shown) counts as not refused. The
// service comes from the scene (SetConsentService). Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "platform/consent/ConsentService.h"

#include <memory>

namespace engine {
class Node;
}

namespace game {

class PrivacyManager : public engine::Behaviour {
public:
    PrivacyManager();
    ~PrivacyManager() override;

    // The settings button that reopens the privacy options.
    engine::Node* PrivacyManagerButton = nullptr;

    void SetConsentService(std::unique_ptr<platform::IConsentService> service);
    platform::IConsentService* ConsentService() { return consent.get(); }

    // Called by the hub when the main scene starts, right after the language is chosen.
    virtual void StartPrivacyManager();
    // Bound to PrivacyManagerButton.
    void ShowConsentDialog();

    // What analytics and ads ask.
    bool CanCollectAnalytics() const;
    bool CanShowPersonalisedAds() const;
    // Whether ads may be requested at all (the advertisement manager waits for it); once the consent
    // step has let the services start they may, personalised or not.
    virtual bool CanRequestAds() const { return true; }
    platform::ConsentAnswer CurrentAnswer() const;

    // After every change of the answer (the settings row shows it).
    engine::Event<platform::ConsentAnswer> onConsentChanged;

private:
    void OnConsentInfoUpdated(const platform::ConsentError& error);

    std::unique_ptr<platform::IConsentService> consent;
};

}  // namespace game
