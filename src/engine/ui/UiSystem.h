// UiSystem: runs the UI each frame — pointer and keyboard events to the components, the layout
// pass, drawing — and answers ray-casts. One per app (the latest one created is Current()).
//
//     engine::UiSystem ui(loop);          // adds itself to the loop's Input, Layout and Render phases
//     ui.SetRenderer(renderer.get());     // optional: without one nothing is drawn
//
// Pointer events follow the usual rules: a press goes to the nearest handler of presses above the
// topmost hit; moving more than `dragThreshold` pixels while pressed starts a drag on the nearest
// drag handler above the hit (the press then no longer counts as a click); releasing over the same
// click handler without a drag is a click. The wheel goes to the nearest scroll handler under the
// pointer. The focused handler (a text field) gets the typed text and keys.
#pragma once

#include "engine/FrameLoop.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace engine {

class Renderer;
class Graphic;
class Canvas;
class Input;

struct PointerEventData {
    Vec2 position;       // screen pixels, y up
    Vec2 delta;          // movement since the last event
    Vec2 pressPosition;  // where the press started
    float wheel = 0;     // wheel lines (scroll events)
    bool dragging = false;
};

// Mixed into Behaviours that take pointer events. Handled() says which ones it takes.
class PointerHandler {
public:
    enum : unsigned { Down = 1, Up = 2, Click = 4, Drag = 8, Scroll = 16, Focus = 32 };
    virtual ~PointerHandler() = default;
    virtual unsigned Handled() const = 0;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
    virtual void OnScroll(const PointerEventData&) {}
    // Focus: the handler takes the keyboard until another press.
    virtual void OnFocus() {}
    virtual void OnBlur() {}
    virtual void OnKeyboard(const Input&) {}
};

struct RaycastHit {
    Graphic* graphic;
    Node* node;
};

class UiSystem {
public:
    explicit UiSystem(FrameLoop& loop);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Current();

    void SetRenderer(Renderer* renderer) { this->renderer = renderer; }
    Renderer* GetRenderer() const { return renderer; }
    Color clearColor{0.94f, 0.95f, 0.97f, 1};
    // False skips drawing (a headless run draws only the frame it takes a picture of).
    bool drawEnabled = true;
    // Drawn over every canvas at the end of each drawn frame (the keyboard's focus ring).
    std::function<void(Renderer&)> overlay;
    float dragThreshold = 10;  // screen pixels

    // The hits under a screen point, topmost first: active graphics that are ray-cast targets,
    // inside every mask above them and under no opacity group that lets the pointer through.
    std::vector<RaycastHit> Raycast(Vec2 screenPoint) const;

    // The phases (the constructor registers them; tests may call them directly).
    void ProcessInput();
    void Layout();
    void Draw();

    // Lays out one subtree now (as the layout phase does) — for code that needs sizes at once.
    static void LayoutNow(Node* canvasOrNode);
    // Layout passes the layout phase ran and skipped (a canvas in which nothing changed since its
    // last pass, which left it as it found it, is skipped). For tests and benchmarks.
    uint64_t LayoutRuns() const { return layoutRuns; }
    uint64_t LayoutSkips() const { return layoutSkips; }

    // The handler with the keyboard, or nullptr.
    PointerHandler* Focused() const;
    void SetFocus(PointerHandler* handler);

    // The canvases under the scene root, in drawing order.
    std::vector<Canvas*> Canvases() const;

private:
    void PointerDown(Vec2 p);
    void PointerMove(Vec2 p);
    void PointerUp(Vec2 p);
    void Scroll(Vec2 p, float lines);

    // What the layout phase knows of a canvas: the fingerprint of everything its layout reads, as
    // the last pass left it, and whether that pass changed nothing (so running it again would not).
    struct CanvasLayoutState {
        uint64_t fingerprint = 0;
        bool settled = false;
    };

    FrameLoop& loop;
    Renderer* renderer = nullptr;
    std::unordered_map<const Canvas*, CanvasLayoutState> layoutStates;
    uint64_t layoutRuns = 0, layoutSkips = 0;
    std::vector<FrameLoop::PhaseHandlerId> phases;
    // Pointer state.
    Handle<Behaviour> pressHandler, clickHandler, dragHandler, focused;
    PointerEventData pointer;
    bool pressed = false, eligibleForClick = false;
    Vec2 lastPosition;
};

}  // namespace engine
