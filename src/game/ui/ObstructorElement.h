// ObstructorElement: a marker on every overlay that can cover the thread (menus, pages, popups).
// Its show and hide events add it to and remove it from the conversation screen's list; it also
// removes itself when destroyed. While any is listed, the thread counts as hidden.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class ConversationDisplayManager;
class PanelTweener;

class ObstructorElement : public engine::Behaviour {
public:
    // The screen it reports to (the hub's when not set).
    ConversationDisplayManager* screen = nullptr;

    void AddToObstructorsActivatedList();
    void RemoveFromObstructorsActivatedList();

protected:
    void OnDestroy() override;

private:
    ConversationDisplayManager* Screen() const;
    // The screen it was added to (a weak handle: the screen may go first when the scene closes).
    engine::Handle<ConversationDisplayManager> reportedTo;
};

// Makes `panel` an obstructor from the start of its showing to the start of its hiding (a full
// screen over the thread, which the ad banner does not show over either).
ObstructorElement* ObstructWhileShown(PanelTweener* panel);

}  // namespace game
