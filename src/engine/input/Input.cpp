/*
 * Collects pointer, wheel, key and text input as it arrives and publishes it one frame at a time.
 * HandleEvent translates SDL events into calls such as PointerDown, Wheel and KeyDown, and Feed
 * makes the same calls from FedInput values. Those calls add to `pending` and pass the input on to
 * Observe; NewFrame then moves the batch into the fields that describe the current frame. Input
 * that arrives after NewFrame is therefore seen only in the next frame.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

Input& Input::Instance() {
    static Input instance;
    return instance;
}

// Replays the pointer actions in order, so a press and release within one frame leave `held` false
// but both `wentDown` and `wentUp` true. Without actions, `held` and `position` carry over from
// the frame before.
void Input::NewFrame() {
    wentDown = wentUp = false;
    actions = std::move(pending.actions);
    wheel = pending.wheel;
    keys = std::move(pending.keys);
    typed = std::move(pending.typed);
    // The wheel sum was copied, not moved, so without this fresh batch it would count again in the
    // next frame.
    pending = Fed{};
    for (const PointerAction& a : actions) {
        position = a.position;
        if (a.kind == PointerAction::Kind::Down) held = true, wentDown = true;
        if (a.kind == PointerAction::Kind::Up) held = false, wentUp = true;
    }
}

// Emptying `pending` first makes NewFrame publish an empty frame. The state that outlasts a frame
// is cleared afterwards, since NewFrame leaves it alone when there are no actions.
void Input::Reset() {
    pending = Fed{};
    NewFrame();
    held = fedHeld = false;
    touchActive = false;
    lastPointerKind = PointerKind::Mouse;
    position = {};
}

void Input::PointerDown(Vec2 p) {
    fedHeld = true;
    pending.actions.push_back({PointerAction::Kind::Down, p});
    Observe(FedInput::Pointer(FedInput::Kind::Down, p));
}

void Input::PointerMove(Vec2 p) {
    pending.actions.push_back({PointerAction::Kind::Move, p});
    Observe(FedInput::Pointer(FedInput::Kind::Move, p));
}

void Input::PointerUp(Vec2 p) {
    // `fedHeld` changes as input arrives, ahead of `held`, which waits for NewFrame. A release
    // without a press, such as one arriving just after Reset, is neither queued nor observed.
    if (!fedHeld) return;
    fedHeld = false;
    pending.actions.push_back({PointerAction::Kind::Up, p});
    Observe(FedInput::Pointer(FedInput::Kind::Up, p));
}

void Input::Wheel(float lines) {
    pending.wheel += lines;
    if (!feedObserver) return;
    FedInput e;
    e.kind = FedInput::Kind::Wheel;
    e.lines = lines;
    Observe(std::move(e));
}

void Input::KeyDown(Key key) {
    pending.keys.push_back(key);
    if (!feedObserver) return;
    FedInput e;
    e.kind = FedInput::Kind::Key;
    e.key = key;
    Observe(std::move(e));
}

void Input::Type(const std::string& utf8) {
    pending.typed += utf8;
    if (!feedObserver) return;
    FedInput e;
    e.kind = FedInput::Kind::Text;
    e.text = utf8;
    Observe(std::move(e));
}

// Goes through the public calls, so fed input obeys the same rules as live input and reaches the
// observer too.
void Input::Feed(const FedInput& e) {
    switch (e.kind) {
        case FedInput::Kind::Down: return PointerDown(e.position);
        case FedInput::Kind::Move: return PointerMove(e.position);
        case FedInput::Kind::Up: return PointerUp(e.position);
        case FedInput::Kind::Wheel: return Wheel(e.lines);
        case FedInput::Kind::Key: return KeyDown(e.key);
        case FedInput::Kind::Text: return Type(e.text);
    }
}

bool Input::KeyPressed(Key key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void Input::HandleEvent(const SDL_Event& e, int width, int height, float ratio) {
    // SDL counts y downwards and this class upwards: with height 1000 and ratio 2, a mouse y of
    // 100 becomes 800. Finger positions are fractions of the window, so they are scaled by width
    // and height without the ratio.
    auto mouse = [&](int x, int y) { return Vec2{x * ratio, height - y * ratio}; };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a touch as a mouse event under SDL_TOUCH_MOUSEID; taking both
            // would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || touchActive || e.button.button != SDL_BUTTON_LEFT) break;
            lastPointerKind = PointerKind::Mouse;
            PointerDown(mouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || touchActive || e.button.button != SDL_BUTTON_LEFT) break;
            PointerUp(mouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || touchActive) break;
            PointerMove(mouse(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            // The precise value keeps fractions of a line; when it is zero the whole-line count is
            // used.
            float lines = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
            Wheel(lines);
            break;
        }
        case SDL_FINGERDOWN:
            // A second finger only pinches; a finger alone on the screen points (even when the lift of
            // the one before never came).
            if (touchActive && SDL_GetNumTouchFingers(e.tfinger.touchId) > 1) break;
            touchActive = true;
            lastPointerKind = PointerKind::Touch;
            // Motion and lift count only for this finger until it is lifted.
            pointingFinger = e.tfinger.fingerId;
            PointerDown({e.tfinger.x * width, height - e.tfinger.y * height});
            break;
        case SDL_FINGERMOTION:
            if (!touchActive || e.tfinger.fingerId != pointingFinger) break;
            PointerMove({e.tfinger.x * width, height - e.tfinger.y * height});
            break;
        case SDL_FINGERUP:
            if (!touchActive || e.tfinger.fingerId != pointingFinger) break;
            PointerUp({e.tfinger.x * width, height - e.tfinger.y * height});
            touchActive = false;
            break;
        // A spread of 0.05 gives 2 lines, and closing gives a negative count.
        case SDL_MULTIGESTURE:
            // Two fingers spreading or closing zoom as the wheel does (dDist: the change of their spread,
            // in parts of the screen's diagonal).
            if (e.mgesture.numFingers == 2 && e.mgesture.dDist != 0) Wheel(e.mgesture.dDist * 40.0f);
            break;
        case SDL_TEXTINPUT:
            Type(e.text.text);
            break;
        // SDL repeats this event while a key is held, so each repeat counts as another KeyDown.
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    KeyDown(Key::Back);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    KeyDown(Key::Return);
                    break;
                case SDLK_BACKSPACE:
                    KeyDown(Key::Backspace);
                    break;
                case SDLK_DELETE:
                    KeyDown(Key::Delete);
                    break;
                case SDLK_LEFT:
                    KeyDown(Key::Left);
                    break;
                case SDLK_RIGHT:
                    KeyDown(Key::Right);
                    break;
                case SDLK_UP:
                    KeyDown(Key::Up);
                    break;
                case SDLK_DOWN:
                    KeyDown(Key::Down);
                    break;
                case SDLK_HOME:
                    KeyDown(Key::Home);
                    break;
                case SDLK_END:
                    KeyDown(Key::End);
                    break;
                case SDLK_TAB:
                    KeyDown(e.key.keysym.mod & KMOD_SHIFT ? Key::BackTab : Key::Tab);
                    break;
                case SDLK_SPACE:
                    KeyDown(Key::Space);
                    break;
                case SDLK_a:
                    // A plain "a" arrives through SDL_TEXTINPUT instead.
                    if (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) KeyDown(Key::SelectAll);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
