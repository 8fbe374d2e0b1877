// KeyboardNavigation: playing with the keyboard alone. Tab (or Down, Right) moves the focus to the
// next control, Shift+Tab (or Up, Left) to the previous one, Enter or Space acts on it as a tap
// would; Escape stays the back key. The focus ring (a two-tone frame around the control) shows once
// the keyboard moved the focus and hides again at the next press of the pointer.
//
// The controls are the active, interactable buttons, pointer triggers and text fields the pointer
// could reach now: a control under a popup, a page or a veil is passed over, so the focus stays
// in what is on top. A control scrolled out of its scroll view still counts (when the scroll view
// itself is reachable) and is scrolled into view when it takes the focus. The order is the reading
// order of the screen: rows from the top, each row from the left; on a wide window (the list beside
// the thread) the left column comes first. When the focused control goes away, the next move
// starts from the control nearest to where it was. While a text field has the focus, Left, Right and Space go to
// it; Tab and the vertical arrows still move on.
//
//     engine::KeyboardNavigation keys(loop, ui);   // after the UI system: sees this frame's keys
//     keys.activate = [](engine::Node* n) { ... return handled; };   // the game's own controls
//
// One per app (the latest one created is Current()). Main thread only.
#pragma once

#include "engine/FrameLoop.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Geometry.h"

#include <functional>
#include <optional>
#include <vector>

namespace engine {

class Node;
class Renderer;
class UiSystem;

class KeyboardNavigation {
public:
    KeyboardNavigation(FrameLoop& loop, UiSystem& ui);
    ~KeyboardNavigation();
    KeyboardNavigation(const KeyboardNavigation&) = delete;
    KeyboardNavigation& operator=(const KeyboardNavigation&) = delete;

    static KeyboardNavigation* Current();

    // Acts on a control the way the game wants before the tap a pointer would make (a hold control
    // confirmed, for one); true when it handled it.
    std::function<bool(Node*)> activate;
    // Told whenever the focus lands on a control (null when it is dropped).
    std::function<void(Node*)> onFocusChanged;
    // Further nodes the focus may rest on without being controls (a countdown to read).
    std::function<bool(Node*)> readable;
    Color ringColor{0.06f, 0.33f, 0.85f, 1};
    Color ringInner{1, 1, 1, 1};
    float ringWidth = 4;  // screen pixels of the outer frame (the inner one is half as wide)

    // The controls the keyboard reaches now, in focus order.
    std::vector<Node*> Reachable() const;
    Node* Focused() const { return focused.Get(); }
    bool RingShown() const { return ringShown && focused.Get(); }
    // Moves the focus by `step` places in the focus order (wrapping), from the focused control or
    // from nothing (the first or the last).
    void Move(int step);
    void Focus(Node* node);
    // Acts on the focused control (Enter).
    void Activate();

    // The phase handler (tests may call it): reads this frame's keys.
    void ProcessKeys();
    // Draws the ring (the UI system calls it after the frame's UI).
    void DrawRing(Renderer& renderer) const;

private:
    bool IsReachable(Node* node) const;
    const Node* Cover(Node* node, const RectF& view) const;
    bool PartlyCovered(Node* node, const RectF& view) const;
    void ScrollIntoView(Node* node);

    FrameLoop& loop;
    UiSystem& ui;
    FrameLoop::PhaseHandlerId phase = 0;
    Handle<Node> focused;
    std::optional<Vec2> lastCentre;  // where the focused control was last seen
    bool ringShown = false;
};

}  // namespace engine
