#include "app/Autoplay.h"

#include "app/ScreenOffers.h"
#include "engine/ui/Selectable.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"

#include "dialogue/Database.h"
#include "dialogue/Features.h"
#include "dialogue/Objects.h"
#include "game/chapters/EndingsManager.h"
#include "game/chapters/InterludeManager.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/ui/PanelTweener.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "game/persistence/SaveInCloudManager.h"
#include "game/economy/AdsManager.h"
#include "game/chapters/ChaptersManager.h"
#include "game/chapters/InterludeTemplate.h"
#include "game/economy/HardCurrencyManager.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "engine/ui/InputField.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"
#include "game/ui/SaveProblemPanel.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace app {

void Autoplay::Start() {
    if (game::GameManager* hub = game::GameManager::instance; hub && hub->conversationDisplayManager)
        hub->conversationDisplayManager->readerPresent = true;
}

namespace {

// Gives null both for a null button and for one without the hold component, so AnswerZodirid needs
// a single null test before it completes the hold.
game::HoldingButton* HoldOf(game::ResponseButtonTemplate* button) {
    return button ? button->GetComponent<game::HoldingButton>() : nullptr;
}

// What a response costs as the bot sees it (the button decides the same from the same data).
struct ResponseCost {
    bool locked = false;
    int32_t price = 0;  // still to pay; 0 when free or already paid
};

// A branch without a target, or whose target is no dialogue fragment or has no choices feature,
// comes back free and unlocked. The lock is read before the paid list, so a response that is
// already paid still reports its lock.
ResponseCost CostOf(const dialogue::Branch& branch) {
    ResponseCost cost;
    auto* fragment = branch.Target ? branch.Target->As<dialogue::DialogueFragment>() : nullptr;
    auto* choices = fragment ? fragment->GetFeature<dialogue::Feature_ChoicesFeature>() : nullptr;
    if (!choices) return cost;
    cost.locked = choices->Choice_Locked();
    game::GameManager* hub = game::GameManager::instance;
    const auto* paid = hub && hub->conversationManager ? hub->conversationManager->paidChoicesTechNames.get() : nullptr;
    if (paid && std::find(paid->begin(), paid->end(), fragment->TechnicalName) != paid->end()) return cost;
    game::HardCurrencyManager* hc = hub ? hub->hardCurrencyManager : nullptr;
    const std::string key(choices->Choice_Price());
    // A price key that the table does not hold leaves the price at 0. PickResponse then counts the
    // branch as open, and Confirm plays it without looking for a button.
    if (hc && !key.empty())
        if (auto it = hc->HCPriceTableDic.find(key); it != hc->HCPriceTableDic.end()) cost.price = it->second;
    return cost;
}

// Read afresh at each call and never cached: Confirm compares the balance before and after
// pressing a button. Without a currency manager it is 0, so no response with a price counts as
// affordable.
int32_t Balance() {
    game::GameManager* hub = game::GameManager::instance;
    return hub && hub->hardCurrencyManager ? hub->hardCurrencyManager->currentHardCurrency : 0;
}

}  // namespace

// Finds what waits, lets a thinking pause run out, then completes the hold of one control. The hub
// and its conversation manager are used without a null test, so Update must have checked them
// first. When a popup and a page both wait, the popup is answered first.
bool Autoplay::AnswerZodirid() {
    game::ConversationManagerArticy& conversations = *game::GameManager::instance->conversationManager;
    game::ZodiridPopupTemplate* popup =
        conversations.zodiridPopupManager ? conversations.zodiridPopupManager->popupScreen : nullptr;
    const bool popupWaits = popup && popup->IsWaitingForPlayer();
    game::ZodiridFSTemplate* page =
        conversations.zodiridFSManager ? conversations.zodiridFSManager->PageWaitingForPlayer() : nullptr;
    // This comes before the popup test and leaves the timer untouched, so the thinking pause does
    // not run down while the page fades in.
    if (page && !page->IntroFinished()) return true;  // still fading in: read it first
    if (!popupWaits && !page) {
        zodiridTimer = -1.0f;
        return false;
    }
    // With the default 1 and 2 seconds, a draw of 0.25 gives a pause of 1.5 seconds, which starts
    // to run in this same frame.
    if (zodiridTimer < 0.0f) zodiridTimer = thinkTimeMin + thinkTimeAdd * Uniform();
    zodiridTimer -= engine::Time::DeltaTime();
    if (zodiridTimer > 0.0f) return true;
    // Cleared before acting, so that the next answer draws its own pause. On the name page this
    // puts a second pause between typing the name and submitting it.
    zodiridTimer = -1.0f;

    auto pick = [this](const std::vector<game::ResponseButtonTemplate*>& buttons) -> game::HoldingButton* {
        // With no buttons, size() - 1 would wrap round to a huge unsigned number and the draw
        // would index outside the list.
        if (buttons.empty()) return nullptr;
        return HoldOf(buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(random)]);
    };
    game::HoldingButton* hold = nullptr;
    if (popupWaits) {
        hold = popup->currentResponses.empty() ? popup->defaultContinueButton : pick(popup->currentResponses);
    } else if (page->nameEntry && page->nameEntry->input) {
        engine::InputField* field = page->nameEntry->input;
        // A field with only white space counts as empty and gets the seeded name; one that already
        // holds a name is left as it is and submitted.
        if (game::TrimWhiteSpace(field->Text()).empty()) {
            // Types the name now; the submit control shows itself, and is held on the next turn.
            field->SetText(playerName);
            return true;
        }
        hold = page->nameEntry->GetComponent<game::HoldingButton>();
    } else {
        hold = page->currentResponses.empty() ? page->continueButton : pick(page->currentResponses);
    }
    // No answer is counted here. Returning true keeps the bot on this screen, so the warning comes
    // again after each new pause for as long as the control is missing.
    if (!hold) {
        engine::Log::Warning("[Autoplay] A Zodirid popup or page waits without a control to answer it.");
        return true;
    }
    ++zodiridAnswers;
    hold->FillingComplete();
    return true;
}

// Works in two phases: the call that opens the gallery sets the timer, and later calls count it
// down until the one that closes it. The closing call still returns true, so other actions start
// on the next frame at the earliest.
bool Autoplay::VisitGallery() {
    game::GameManager* hub = game::GameManager::instance;
    game::MediaContentManager* media = hub->mediaContentManager;
    if (!media) return false;
    if (media->IsGalleryOpen()) {
        galleryTimer -= engine::Time::DeltaTime();
        if (galleryTimer <= 0.0f) media->CloseGallery();
        return true;
    }
    const int chapter = hub->conversationManager->currentChapterNumber;
    if (chapter == galleryChapter) return false;
    // Noted before the gallery opens, so one chapter gets one attempt even if the gallery does not
    // show. The initial -1 lets the first chapter number seen count as new.
    galleryChapter = chapter;
    ++galleryVisits;
    galleryTimer = galleryLookTime;
    media->OpenGallery();
    return true;
}

void Autoplay::Update() {
    game::GameManager* hub = game::GameManager::instance;
    // The save could not be read: the bot goes on, as a player who wants to play would (the files
    // concerned are kept aside either way).
    if (hub && hub->saveProblemPanel && hub->saveProblemPanel->IsAsking()) {
        engine::Log::Info("[Autoplay] The save could not be read: going on");
        hub->saveProblemPanel->ChooseGoOn();
        return;
    }
    if (hub && hub->saveInCloudManager && hub->saveInCloudManager->choiceOffered) {
        // Two saves to choose from: the bot keeps the one with more play on it.
        game::SaveInCloudManager& cloud = *hub->saveInCloudManager;
        ++savesChosen;
        if (cloud.CloudCopyHasMorePlay())
            cloud.LoadCloudSave();
        else
            cloud.ChooseLocalSave();
        pendingThread = nullptr;
        return;
    }
    if (!hub || !hub->gameLoadedAndStarted || !hub->conversationManager) return;
    game::ConversationManagerArticy& conversations = *hub->conversationManager;
    const std::vector<ScreenOffer> offers = OffersOnScreen(*hub, backToList);
    WatchForLockOut(*hub, offers);
    if (LockedOut()) return;
    if (WatchShownAd(*hub)) return;
    // A gallery the bot opened is looked at and closed before anything else (an interlude reached
    // meanwhile would otherwise stay hidden under it).
    if (hub->mediaContentManager && hub->mediaContentManager->IsGalleryOpen() && VisitGallery()) return;
    // On an interlude: the skip is bought with the spending draw, else the bot waits or starts the chapter.
    ConsiderSkip();
    if (HandleInterlude()) return;
    if (pendingThread) {
        // A response is picked: the bot opens its thread, taps Reply once it shows, reads the
        // responses, then holds the one it picked.
        if (ContinuePendingAnswer(*hub)) return;
    }
    if (AnswerZodirid()) return;
    if (VisitGallery()) return;

    // The story has ended: the bot reads the thread it ended in, so the ending screen shows.
    if (game::EndingsManager* endings = hub->endingsManager; endings && endings->IsEndingPending())
        if (game::NpcInfo* ended = endings->PendingThread(); ended && hub->conversationDisplayManager &&
                                                             hub->conversationDisplayManager->currentConversationDisplayed != ended)
            hub->conversationDisplayManager->DisplayConversation(ended);

    std::vector<game::NpcInfo*> withResponses, onScreen, waitingToBeSeen;
    for (game::NpcInfo* npc : conversations.npcsInfoArray) {
        if (!npc->currentResponsesArticy.empty()) withResponses.push_back(npc);
        if (std::any_of(offers.begin(), offers.end(), [npc](const ScreenOffer& offer) { return offer.thread == npc; }))
            onScreen.push_back(npc);
        if (npc->mustBeSeenBeforeContinue) waitingToBeSeen.push_back(npc);
    }
    if (withResponses.empty() && waitingToBeSeen.empty()) {
        timer = -1.0f;
        return;
    }
    if (timer < 0.0f) timer = thinkTimeMin + thinkTimeAdd * Uniform();
    timer -= engine::Time::DeltaTime();
    if (timer > 0.0f) return;
    timer = -1.0f;

    if (!waitingToBeSeen.empty()) {
        TapThread(*waitingToBeSeen.front());
        return;
    }
    // Only what the screen offers can be answered, as for a player: the bot waits for it (a bar
    // fading between states, say) with its reading done.
    if (onScreen.empty()) {
        timer = 0.0f;
        return;
    }
    game::NpcInfo* thread = onScreen[std::uniform_int_distribution<size_t>(0, onScreen.size() - 1)(random)];
    pendingThread = thread;
    pendingBranch = PickResponse(thread->currentResponsesArticy);
    pendingStep = PendingStep::OpenThread;
    pendingTimer = menuReadingTime;
    ContinuePendingAnswer(*hub);
}

// ---- answering through the screen ----

namespace {

game::ConversationDisplayManager* Screen() {
    game::GameManager* hub = game::GameManager::instance;
    return hub ? hub->conversationDisplayManager : nullptr;
}

bool Tap(engine::Button* button) {
    if (!button || !button->GetNode()->ActiveInHierarchy() || !button->IsInteractable()) return false;
    button->onClick.Invoke();
    return true;
}

// The Reply button of the open thread, when the bar shows it.
engine::Button* ReplyButton() {
    game::ConversationDisplayManager* screen = Screen();
    game::ResponseBarStates* bar = screen ? screen->responseBar : nullptr;
    if (!bar || bar->currentResponseBarState != game::ResponseBarState::ResponseAvailable || !bar->respAvailEle)
        return nullptr;
    return bar->respAvailEle->GetNode()->GetComponentInChildren<engine::Button>();
}

bool MenuOpen(const game::ConversationDisplayManager& screen, const game::NpcInfo& thread) {
    return screen.currentConversationDisplayed == &thread && screen.responseBar &&
           screen.responseBar->currentResponseBarState == game::ResponseBarState::ResponseOpen;
}

}  // namespace

bool Autoplay::TapThread(game::NpcInfo& thread) {
    engine::Button* button = thread.button ? thread.button->GetComponent<engine::Button>() : nullptr;
    if (Tap(button)) return true;
    // On a narrow screen the list is behind the open thread: back to it first.
    return Tap(backToList) && Tap(button);
}

bool Autoplay::ContinuePendingAnswer(game::GameManager& hub) {
    game::NpcInfo* thread = pendingThread;
    const auto stillOffered = [&] {
        return std::any_of(thread->currentResponsesArticy.begin(), thread->currentResponsesArticy.end(),
                           [&](const dialogue::Branch& b) { return b.Target == pendingBranch.Target; });
    };
    game::ConversationDisplayManager* screen = hub.conversationDisplayManager;
    if (!screen || !stillOffered()) {
        pendingThread = nullptr;
        return false;
    }
    switch (pendingStep) {
        case PendingStep::OpenThread:
            if (screen->currentConversationDisplayed != thread && !TapThread(*thread)) return true;
            pendingStep = PendingStep::TapReply;
            [[fallthrough]];
        case PendingStep::TapReply:
            // The bar shows Reply once the thread is on screen (after its fade); on a narrow screen
            // showing the list, the thread's button brings it. A menu open already is read as it is.
            if (!MenuOpen(*screen, *thread) && !Tap(ReplyButton())) {
                if (thread->button && thread->button->ActiveInHierarchy()) TapThread(*thread);
                return true;
            }
            pendingStep = PendingStep::Read;
            pendingTimer = menuReadingTime;
            return true;
        case PendingStep::Read:
            pendingTimer -= engine::Time::DeltaTime();
            if (pendingTimer > 0.0f) return true;
            for (const dialogue::Branch& b : thread->currentResponsesArticy)
                if (b.Target == pendingBranch.Target) {
                    const dialogue::Branch chosen = b;
                    if (Confirm(*thread, chosen)) {
                        ++responsesChosen;
                        pendingThread = nullptr;
                    }
                    return true;
                }
            break;
    }
    pendingThread = nullptr;
    return false;
}

void Autoplay::WatchForLockOut(game::GameManager& hub, const std::vector<ScreenOffer>& offers) {
    // The bot answers within seconds whatever the screen offers: a wait this long means the way to
    // answer is missing, or what the screen shows does not reach the story.
    if (!StoryWaitsForPlayer(hub)) {
        lockedOutFor = 0.0f;
        return;
    }
    lockedOutFor += engine::Time::DeltaTime();
    if (lockedOutFor < lockOutLimit) return;
    std::string waiting;
    for (const game::NpcInfo* npc : hub.conversationManager->npcsInfoArray)
        if (!npc->currentResponsesArticy.empty())
            waiting += (waiting.empty() ? "" : ", ") + npc->GetNode()->Name() + " (" +
                       std::to_string(npc->currentResponsesArticy.size()) + " responses)";
    if (waiting.empty()) waiting = "a Zodirid popup or page";
    std::string shown;
    for (const ScreenOffer& offer : offers) shown += (shown.empty() ? "" : ", ") + offer.where;
    lockOutMessage = fmt::format(
        "the story has waited {0:.0f} s of game time for the player, and nothing on screen lets them answer: "
        "waiting: {1}; on screen: {2}",
        lockedOutFor, waiting, shown.empty() ? std::string("nothing") : shown);
    engine::Log::Error("[Autoplay] {0}", lockOutMessage);
}

// Sorts the unlocked offers into free ones and ones still to pay, then draws from one group. The
// list must not be empty, since the last draw uses its size minus one. The groups hold pointers
// into it, but the result is a copy.
dialogue::Branch Autoplay::PickResponse(const std::vector<dialogue::Branch>& offered) {
    std::vector<const dialogue::Branch*> open, premium, affordable;
    for (const dialogue::Branch& b : offered) {
        const ResponseCost cost = CostOf(b);
        if (cost.locked) continue;
        if (cost.price > 0) {
            premium.push_back(&b);
            if (cost.price <= Balance()) affordable.push_back(&b);
        } else {
            open.push_back(&b);
        }
    }
    auto any = [this](const std::vector<const dialogue::Branch*>& list) {
        return *list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
    };
    // Uniform() is drawn only when there is both something affordable and something free. At the
    // default 0.3, a draw of 0.2 pays and one of 0.5 goes on to the free responses.
    if (!affordable.empty() && (open.empty() || Uniform() < spendProbability)) return any(affordable);
    if (!open.empty()) return any(open);
    if (!premium.empty()) return any(premium);  // nothing else to answer: the shop will open
    // Reached only when each offered branch is locked; one is then drawn from the whole list.
    return offered[std::uniform_int_distribution<size_t>(0, offered.size() - 1)(random)];
}

bool Autoplay::Confirm(game::NpcInfo& thread, const dialogue::Branch& branch) {
    game::GameManager* hub = game::GameManager::instance;
    game::ConversationDisplayManager* screen = hub->conversationDisplayManager;
    if (!screen || screen->currentConversationDisplayed != &thread) return false;
    for (game::ResponseButtonTemplate* button : screen->currentDisplayedResponses) {
        if (!button || !button->target || button->target->Target != branch.Target) continue;
        game::HoldingButton* hold = HoldOf(button);
        // The menu may still be fading in: the bot waits until the button is there to hold.
        if (!hold || !hold->GetNode()->ActiveInHierarchy() || !hold->interactable) return false;
        // A premium response is paid as a player pays it: its button's hold spends the price.
        const bool premium = CostOf(branch).price > 0;
        const int32_t before = Balance();
        hold->FillingComplete();
        if (premium) {
            if (Balance() < before) {
                ++premiumResponsesBought;
            } else if (hub->shopScreen && hub->shopScreen->stateIsActive) {
                engine::Log::Warning("[Autoplay] Only premium responses it cannot pay for: the shop opened.");
                hub->shopScreen->SetInactive();
            }
        }
        return true;
    }
    return false;
}

void Autoplay::ConsiderSkip() {
    game::GameManager* hub = game::GameManager::instance;
    game::InterludeManager* interlude = hub ? hub->interludeManager : nullptr;
    if (!interlude || !interlude->IsPaidSkipOffered()) {
        skipDecided = false;
        return;
    }
    // One draw per offer. Without this flag a new draw would follow on every frame, and even a
    // small chance would soon be sure to pay. It is cleared once the offer is gone.
    if (skipDecided) return;
    skipDecided = true;
    const int32_t price = hub->hardCurrencyManager ? hub->hardCurrencyManager->GetHCFromKey("ChapterSkipPrice") : 0;
    // The draw comes last, so an offer that the balance does not cover uses up no random number.
    // The decision stands even if the balance grows later during the same offer.
    if (price > 0 && Balance() >= price && Uniform() < spendProbability) {
        ++skipsBought;
        interlude->PayingButtonSelected("autoplay");
    }
}

bool Autoplay::WatchShownAd(game::GameManager& hub) {
    // Only the house ad service can be watched and closed here. With a different service the cast
    // gives null and the bot carries on as if no ad were up.
    auto house = hub.adsManager ? std::dynamic_pointer_cast<platform::HouseAdService>(hub.adsManager->adService) : nullptr;
    if (!house || !house->Shown()) {
        adCloseTimer = -1.0f;
        return false;
    }
    // A full-screen ad is up: the bot watches it to its end, then closes it after a seeded pause.
    if (!house->Shown()->canClose) return true;
    // Half the usual thinking pause: 0.5 to 1.5 seconds with the defaults. It counts down in
    // unscaled time, unlike the bot's other pauses.
    if (adCloseTimer < 0.0f) adCloseTimer = thinkTimeMin * 0.5f + thinkTimeAdd * 0.5f * Uniform();
    adCloseTimer -= engine::Time::UnscaledDeltaTime();
    if (adCloseTimer > 0.0f) return true;
    adCloseTimer = -1.0f;
    house->CloseShownAd();
    return true;
}

bool Autoplay::HandleInterlude() {
    game::GameManager* hub = game::GameManager::instance;
    game::InterludeTemplate* page = hub && hub->chaptersManager ? hub->chaptersManager->interludeScreen : nullptr;
    if (!page || !page->IsInterludeActive()) {
        interludeTimer = -1.0f;
        // An interlude that is no longer active still holds the bot back while its node is shown.
        // Without a page the result is false and play goes on.
        return page && page->GetNode() && page->GetNode()->ActiveSelf();
    }
    using State = game::InterludeButtonState;
    const State state = page->currentButtonState;
    // These two states wait without starting a pause. Whether to pay for a skip on offer was
    // already settled by ConsiderSkip, which Update calls just before.
    if (state == State::NoContent || state == State::PayingContent) return true;
    if (interludeTimer < 0.0f) interludeTimer = thinkTimeMin + thinkTimeAdd * Uniform();
    interludeTimer -= engine::Time::DeltaTime();
    if (interludeTimer > 0.0f) return true;
    interludeTimer = -1.0f;
    if (state == State::FreeContent) {
        page->FreeButtonSelected();
        return true;
    }
    // Offline: no wait can end, so the bot pays when it can (and otherwise waits for the connection).
    const int32_t price = hub->hardCurrencyManager ? hub->hardCurrencyManager->GetHCFromKey("ChapterSkipPrice") : 0;
    // No spending draw is made here, so spendProbability has no say. If the balance falls short,
    // the next frame starts a new pause and the test is repeated after it.
    if (Balance() >= price) {
        ++skipsBought;
        engine::Log::Info("[Autoplay] paying the interlude's skip offline ({0})", price);
        page->PayingButtonSelected("autoplay offline");
    }
    return true;
}

}  // namespace app
