// ScreenOffers: the ways to answer the story that the screen shows now, as a player sees them: the
// Reply bar of the open thread (and its response buttons once opened), the list button of every
// other thread holding responses, and a Zodirid popup or page waiting with its answers or continue
// control. The QA bot answers only through these, and the transcript notes each one that appears.
//
//     for (const app::ScreenOffer& offer : app::OffersOnScreen(hub)) ...
//     if (app::StoryWaitsForPlayer(hub) && app::OffersOnScreen(hub).empty()) ...   // locked out
//
// Main thread only; reads the scene, changes nothing.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Button;
}
namespace dialogue {
struct Branch;
}
namespace game {
class GameManager;
class NpcInfo;
}  // namespace game

namespace app {

struct ScreenOffer {
    enum class Kind { Thread, Popup, Page };
    Kind kind = Kind::Thread;
    // The thread's object name, or "ZodiridPopup" / "ZodiridFS".
    std::string where;
    game::NpcInfo* thread = nullptr;  // Kind::Thread only
    int count = 0;                    // the options offered (a continue control or a name field: 1)
    std::string firstText;            // the first option's text; "(continue)" or "(name)" for those controls
    std::string firstTechName;        // the first option's fragment (empty for a control)
};

// Every way to answer on screen now, threads in the list's order first, then a popup, then a page.
// `backToList`: the open thread's back arrow (narrow screens), which leads to the other threads'
// buttons when the list is behind the thread.
std::vector<ScreenOffer> OffersOnScreen(game::GameManager& hub, engine::Button* backToList = nullptr);
// Notes what the screen starts offering: each offer once, from the frame it first shows until the
// story no longer offers it (a thread's offer stays the same offer while the player moves between
// the list and the thread).
class OfferTracker {
public:
    // The offers on screen now that were not on offer before.
    std::vector<ScreenOffer> NewlyOffered(game::GameManager& hub, engine::Button* backToList = nullptr);

private:
    std::vector<std::string> announced;
};

// Whether the story waits for an answer of the player: responses filed in a thread, or a Zodirid
// popup or page waiting for the player.
bool StoryWaitsForPlayer(game::GameManager& hub);
// The text a response shows (its menu text, else its message text, tags replaced).
std::string ResponseText(const dialogue::Branch& branch);

}  // namespace app
