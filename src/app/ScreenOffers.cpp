// ScreenOffers; see ScreenOffers.h.
#include "app/ScreenOffers.h"

#include "dialogue/FlowPlayer.h"
#include "dialogue/Objects.h"
#include "engine/Node.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/ResponseBarElement.h"
#include "game/story/ResponseBarStates.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/story/Utilities.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <algorithm>

namespace app {

namespace {

// Works out from the live scene which answers the player could give now, and which of them are new
// since the last look. OffersOnScreen walks the threads, then the popup, then the page, and builds
// a ScreenOffer for each that has a usable control. OfferTracker turns offers into text keys and
// remembers the ones it has announced, the only state kept between calls. StoryWaitsForPlayer asks
// the story's side alone, without looking at what is visible, so it can be true while
// OffersOnScreen returns nothing.
bool Shown(const engine::Node* node) {
    return node && node->ActiveInHierarchy();
}

// A button counts only when it exists, its node is active in the hierarchy and it is interactable;
// null gives false, so callers pass optional controls straight in.
bool Usable(game::HoldingButton* hold) {
    return hold && Shown(hold->GetNode()) && hold->interactable;
}

// The shown element of the open thread's response bar offers its responses.
bool BarOffers(const game::ConversationDisplayManager& screen) {
    const game::ResponseBarStates* bar = screen.responseBar;
    if (!bar) return false;
    using State = game::ResponseBarState;
    const State state = bar->currentResponseBarState;
    // In any other state the bar offers nothing, even when the thread already holds responses.
    if (state != State::ResponseAvailable && state != State::ResponseOpen) return false;
    // Each state has its own element, so the state alone is not enough: the element may be absent
    // or hidden.
    const game::ResponseBarElement* element = bar->ElementFor(state);
    return element && Shown(element->GetNode());
}

// A popup's or page's answers, or its one control.
void FillAnswers(ScreenOffer& offer, const std::vector<game::ResponseButtonTemplate*>& responses,
                 game::HoldingButton* control, const char* controlText) {
    for (game::ResponseButtonTemplate* button : responses) {
        // Buttons without a target or that cannot be pressed are left out, so the count is what
        // the player can choose from. With three buttons and the first one hidden, count ends at 2
        // and the text comes from the second.
        if (!button || !button->target || !Usable(button->GetComponent<game::HoldingButton>())) continue;
        if (offer.count++ == 0) {
            offer.firstText = ResponseText(*button->target);
            offer.firstTechName = button->target->Target ? std::string(button->target->Target->TechnicalName) : "";
        }
    }
    // The single control stands in only when no answer was usable; it never adds to a count of
    // answers.
    if (offer.count == 0 && Usable(control)) {
        offer.count = 1;
        offer.firstText = controlText;
    }
}

// A thread's responses as an offer (the thread holds some).
ScreenOffer ThreadOffer(game::NpcInfo& thread) {
    // The thread must hold at least one response, since front() on an empty vector is undefined;
    // both callers test for that first.
    ScreenOffer offer;
    offer.where = thread.GetNode()->Name();
    offer.thread = &thread;
    offer.count = static_cast<int>(thread.currentResponsesArticy.size());
    const dialogue::Branch& first = thread.currentResponsesArticy.front();
    offer.firstText = ResponseText(first);
    offer.firstTechName = first.Target ? std::string(first.Target->TechnicalName) : "";
    return offer;
}

}  // namespace

std::string ResponseText(const dialogue::Branch& branch) {
    // A branch without a target, or whose target is not a dialogue fragment, has no text to show
    // and gives an empty string.
    auto* fragment = branch.Target ? branch.Target->As<dialogue::DialogueFragment>() : nullptr;
    if (!fragment) return {};
    return game::Utilities::ReplaceTags(!fragment->MenuText().empty() ? std::string(fragment->MenuText())
                                                                      : std::string(fragment->Text()));
}

std::vector<ScreenOffer> OffersOnScreen(game::GameManager& hub, engine::Button* backToList) {
    std::vector<ScreenOffer> offers;
    game::ConversationManagerArticy* conversations = hub.conversationManager;
    game::ConversationDisplayManager* screen = hub.conversationDisplayManager;
    // Popups and pages are reached through the conversation manager too, so without it there is
    // nothing to look at.
    if (!conversations) return offers;

    // A copy is sorted, so the manager's own order stays as it is. The stable sort keeps threads
    // with equal button indexes in that order.
    std::vector<game::NpcInfo*> threads = conversations->npcsInfoArray;
    std::stable_sort(threads.begin(), threads.end(), [](const game::NpcInfo* a, const game::NpcInfo* b) {
        return a->ButtonSiblingIndex() < b->ButtonSiblingIndex();
    });
    for (game::NpcInfo* thread : threads) {
        if (thread->currentResponsesArticy.empty()) continue;
        bool onScreen = false;
        // The open thread is judged by its response bar alone; its list button plays no part.
        if (screen && screen->currentConversationDisplayed == thread) {
            onScreen = BarOffers(*screen);
        } else {
            // Another thread: its list button with the response badge on it, in the list or behind
            // the back arrow (whose badge counts what waits in the other threads).
            auto* tap = thread->button ? thread->button->GetComponent<engine::Button>() : nullptr;
            const bool reachable = Shown(thread->button) ||
                                   (backToList && Shown(backToList->GetNode()) && backToList->IsInteractable());
            // Having responses is not enough here: the button must be marked visible, be tappable,
            // be reachable directly or through the back arrow, and carry a response badge, or the
            // player has no sign of them.
            onScreen = thread->isButtonCurrentlyVisible && tap && reachable && thread->buttonState.badgeResponses > 0;
        }
        if (!onScreen) continue;
        offers.push_back(ThreadOffer(*thread));
    }

    if (game::ZodiridPopupManager* popups = conversations->zodiridPopupManager)
        if (game::ZodiridPopupTemplate* popup = popups->popupScreen; popup && popup->IsWaitingForPlayer()) {
            ScreenOffer offer;
            offer.kind = ScreenOffer::Kind::Popup;
            offer.where = "ZodiridPopup";
            FillAnswers(offer, popup->currentResponses, popup->defaultContinueButton, "(continue)");
            // A popup may wait while none of its buttons can be pressed yet; it is then no offer,
            // though StoryWaitsForPlayer already counts it.
            if (offer.count > 0) offers.push_back(std::move(offer));
        }
    if (game::ZodiridFSManager* pages = conversations->zodiridFSManager)
        if (game::ZodiridFSTemplate* page = pages->PageWaitingForPlayer(); page && page->IntroFinished()) {
            ScreenOffer offer;
            offer.kind = ScreenOffer::Kind::Page;
            offer.where = "ZodiridFS";
            // A visible name field takes the place of answers and continue control: the page then
            // offers just the field.
            if (page->nameEntry && page->nameEntry->input && Shown(page->nameEntry->input->GetNode())) {
                offer.count = 1;
                offer.firstText = "(name)";
            } else {
                FillAnswers(offer, page->currentResponses, page->continueButton, "(continue)");
            }
            if (offer.count > 0) offers.push_back(std::move(offer));
        }
    return offers;
}

namespace {
// Identity of an offer as text. The count is part of it, so a thread going from 2 responses to 3
// becomes a new offer even if its first response stays the same.
std::string KeyOf(const ScreenOffer& offer) {
    return offer.where + '\t' + std::to_string(offer.count) + '\t' + offer.firstTechName + '\t' + offer.firstText;
}
}  // namespace

std::vector<ScreenOffer> OfferTracker::NewlyOffered(game::GameManager& hub, engine::Button* backToList) {
    std::vector<ScreenOffer> onScreen = OffersOnScreen(hub, backToList);
    // What the story still offers: every thread's responses (shown or not) and what shows now.
    std::vector<std::string> live;
    for (const ScreenOffer& offer : onScreen) live.push_back(KeyOf(offer));
    if (hub.conversationManager)
        for (game::NpcInfo* thread : hub.conversationManager->npcsInfoArray) {
            // Threads are added whether shown or not, so a thread's key survives while its button
            // or bar is hidden. Popups and pages have no such entry: their keys live only while
            // they are on screen.
            if (!thread->currentResponsesArticy.empty()) live.push_back(KeyOf(ThreadOffer(*thread)));
        }
    // Keys the story dropped are forgotten before the comparison below, so the same offer coming
    // back later is announced again.
    std::erase_if(announced, [&](const std::string& key) {
        return std::find(live.begin(), live.end(), key) == live.end();
    });
    std::vector<ScreenOffer> fresh;
    for (ScreenOffer& offer : onScreen) {
        // The key is built before the offer is moved into the result, as the move empties its
        // strings.
        std::string key = KeyOf(offer);
        if (std::find(announced.begin(), announced.end(), key) != announced.end()) continue;
        announced.push_back(std::move(key));
        fresh.push_back(std::move(offer));
    }
    return fresh;
}

bool StoryWaitsForPlayer(game::GameManager& hub) {
    game::ConversationManagerArticy* conversations = hub.conversationManager;
    if (!conversations) return false;
    // Only the filed responses matter here, not whether a bar or badge shows them.
    for (const game::NpcInfo* thread : conversations->npcsInfoArray)
        if (!thread->currentResponsesArticy.empty()) return true;
    if (game::ZodiridPopupManager* popups = conversations->zodiridPopupManager)
        if (popups->popupScreen && popups->popupScreen->IsWaitingForPlayer()) return true;
    // Unlike OffersOnScreen, this does not ask whether the page's intro has finished, so a page
    // still in its intro already counts as waiting.
    if (game::ZodiridFSManager* pages = conversations->zodiridFSManager)
        if (pages->PageWaitingForPlayer()) return true;
    return false;
}

}  // namespace app
