// Input: the pointer (mouse and touch as one), the keyboard's keys of interest and typed text,
// as seen by the current frame.
//
// Events are fed between frames or at the start of the Input phase (the app runner's HandleEvent
// from SDL; tests call PointerDown / KeyDown / Type …) and become this frame's input when the UI
// system's Input phase calls NewFrame(): from then until the next NewFrame() the readers see them.
// Pointer positions are screen pixels with y up from the bottom edge. Every press and release of
// the frame is kept in order (a quick tap may go down and up within one frame), so the UI's event
// system sees each. Escape and the Android back key are both the back key. Main thread only.
#pragma once

#include "engine/Math.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {

// SelectAll: Ctrl+A (Cmd+A on a Mac keyboard). BackTab: Shift+Tab.
enum class Key { Back, Return, Backspace, Delete, Left, Right, Home, End, Tab, Up, Down, Space, SelectAll, BackTab };

// What the player points with: hints name the gesture of the pointer in use.
enum class PointerKind { Mouse, Touch };

struct PointerAction {
    enum class Kind { Down, Move, Up };
    Kind kind;
    Vec2 position;
};

// One event as fed to Input (after the window's coordinates became screen pixels): what a session
// recording keeps and a replay feeds again.
struct FedInput {
    enum class Kind { Down, Move, Up, Wheel, Key, Text };
    Kind kind = Kind::Move;
    Vec2 position;     // Down, Move, Up
    float lines = 0;   // Wheel
    Key key = Key::Back;  // Key
    std::string text;  // Text

    static FedInput Pointer(Kind kind, Vec2 at) {
        FedInput e;
        e.kind = kind;
        e.position = at;
        return e;
    }
};

class Input {
public:
    static Input& Instance();

    // ---- feeding (runner, tests) ----
    // Makes everything fed since the last call this frame's input (and forgets the last frame's).
    void NewFrame();
    // Translates an SDL event; `windowWidth`/`windowHeight` are the drawable's size in pixels
    // (touch coordinates are normalised, mouse ones in window points scaled by `pixelRatio`).
    void HandleEvent(const SDL_Event& event, int windowWidth, int windowHeight, float pixelRatio = 1.0f);
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    void Wheel(float lines);  // positive: away from the user (content moves down, shows what is above)
    void KeyDown(Key key);
    void Type(const std::string& utf8);

    // ---- reading ----
    Vec2 PointerPosition() const { return position; }
    bool PointerHeld() const { return held; }
    // True when the primary pointer went down / up during this frame.
    bool PointerWentDown() const { return wentDown; }
    bool PointerWentUp() const { return wentUp; }
    const std::vector<PointerAction>& PointerActions() const { return actions; }
    float WheelDelta() const { return wheel; }
    bool KeyPressed(Key key) const;
    // The back key (Escape, Android back) was pressed during this frame.
    bool BackKeyPressed() const { return KeyPressed(Key::Back); }
    // UTF-8 text typed during this frame.
    const std::string& TypedText() const { return typed; }
    // The kind of pointer that last went down (the mouse until a finger touches the screen).
    PointerKind LastPointerKind() const { return lastPointerKind; }

    // Forgets everything, including a held pointer (tests).
    void Reset();

    // Told of every event Input accepts, as it is fed (none: nobody listens). A session recording.
    void SetFeedObserver(std::function<void(const FedInput&)> observer) { feedObserver = std::move(observer); }
    // Feeds one observed event again.
    void Feed(const FedInput& event);

private:
    Input() = default;
    struct Fed {
        std::vector<PointerAction> actions;
        float wheel = 0;
        std::vector<Key> keys;
        std::string typed;
    };
    Fed pending;
    Vec2 position;
    bool held = false, wentDown = false, wentUp = false;
    std::vector<PointerAction> actions;
    float wheel = 0;
    std::vector<Key> keys;
    std::string typed;
    bool fedHeld = false;
    PointerKind lastPointerKind = PointerKind::Mouse;
    bool touchActive = false;  // a finger is down: ignore the mouse events SDL synthesises from it
    int64_t pointingFinger = 0;  // the finger that points; the others only pinch
    std::function<void(const FedInput&)> feedObserver;
    void Observe(const FedInput& event) {
        if (feedObserver) feedObserver(event);
    }
};

}  // namespace engine
