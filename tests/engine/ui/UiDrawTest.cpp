#include "engine/FrameLoop.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A 200 x 200 screen with a canvas of the same reference size (scale 1) and a black background.
class UiDraw : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = Renderer::Offscreen(200, 200);
        ASSERT_TRUE(renderer) << "offscreen renderer";
        Screen::SetSize(200, 200);
        ui.SetRenderer(renderer.get());
        ui.clearColor = Color::Black();
        canvas = loop.Root()->AddChild("Canvas");
        auto* c = canvas->AddComponent<Canvas>();
        c->referenceResolution = {200, 200};
    }
    void TearDown() override { Screen::SetSize(1080, 1920); }
    // Node with its bottom-left corner at (x, y) (y up) and that size.
    Node* Box(Node* parent, const char* name, float x, float y, float w, float h, Color color) {
        Node* n = parent->AddChild(name);
        n->Rect().anchorMin = n->Rect().anchorMax = n->Rect().pivot = {0, 0};
        n->Rect().anchoredPosition = {x, y};
        n->Rect().sizeDelta = {w, h};
        n->AddComponent<Image>()->color = color;
        return n;
    }
    // The pixel at (x, y) counted from the bottom-left.
    std::array<int, 3> Pixel(int x, int y) { return PixelOf(renderer->ReadPixels().get(), x, y); }
    static std::array<int, 3> PixelOf(SDL_Surface* frame, int x, int y) {
        const auto* p = static_cast<const uint8_t*>(frame->pixels) + (199 - y) * frame->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    std::unique_ptr<Renderer> renderer;
    ManualLoop loop;
    UiSystem ui{loop.loop};
    Node* canvas = nullptr;
};

}  // namespace

TEST_F(UiDraw, MasksClipChildrenAndGroupsFadeThem) {
    Node* mask = Box(canvas, "mask", 50, 50, 100, 100, Color(0, 0, 1, 1));
    mask->AddComponent<RectMask>();
    Box(mask, "wide", -40, 40, 180, 20, Color(1, 0, 0, 1));  // pokes out on both sides
    Node* faded = Box(canvas, "faded", 0, 0, 40, 40, Color(1, 1, 1, 1));
    faded->AddComponent<OpacityGroup>()->alpha = 0.5f;
    loop.Step();
    EXPECT_EQ(Pixel(100, 100), (std::array<int, 3>{255, 0, 0})) << "the child inside the mask";
    EXPECT_EQ(Pixel(100, 140), (std::array<int, 3>{0, 0, 255})) << "the mask's own image";
    EXPECT_EQ(Pixel(30, 100), (std::array<int, 3>{0, 0, 0})) << "the overhang left of the mask is clipped";
    EXPECT_EQ(Pixel(170, 100), (std::array<int, 3>{0, 0, 0})) << "and right of it";
    const auto grey = Pixel(20, 20);
    EXPECT_NEAR(grey[0], 128, 2) << "white at half opacity over black";
    mask->SetActive(false);
    loop.Step();
    EXPECT_EQ(Pixel(100, 100), (std::array<int, 3>{0, 0, 0})) << "an inactive subtree draws nothing";
}

TEST_F(UiDraw, SlicedImagesKeepTheirCornersAndTextDraws) {
    // A 6 x 6 sprite: transparent corners of 2 px, opaque elsewhere, borders 2.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 6, 6, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            const bool corner = (x < 2 || x > 3) && (y < 2 || y > 3);
            p[0] = p[1] = p[2] = 255;
            p[3] = corner ? 0 : 255;
        }
    Sprites::Instance().Add("test/sliced", std::move(s), {2, 2, 2, 2});
    Node* n = Box(canvas, "panel", 20, 20, 160, 100, Color::White());
    n->GetComponent<Image>()->SetSprite("test/sliced");
    n->GetComponent<Image>()->type = Image::Type::Sliced;
    loop.Step();
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{0, 0, 0})) << "the bottom-left corner stays transparent";
    EXPECT_EQ(Pixel(179, 119), (std::array<int, 3>{0, 0, 0})) << "so does the top-right one";
    EXPECT_EQ(Pixel(23, 70), (std::array<int, 3>{255, 255, 255})) << "the left edge just past the corner size";
    EXPECT_EQ(Pixel(100, 70), (std::array<int, 3>{255, 255, 255})) << "the stretched centre";

    Node* textNode = Box(canvas, "text", 20, 140, 160, 50, Color(0, 0, 0, 0));
    auto* label = textNode->AddComponent<TextLabel>();
    label->SetText("Hello");
    label->color = Color(0, 1, 0, 1);
    loop.Step();
    int green = 0;
    SurfacePtr frame = renderer->ReadPixels();
    for (int y = 140; y < 190; ++y)
        for (int x = 20; x < 180; ++x)
            if (PixelOf(frame.get(), x, y)[1] > 200) ++green;
    EXPECT_GT(green, 50) << "the label's glyphs are drawn in its colour";
    const size_t textures = renderer->CachedTextureCount();
    textNode->SetActive(false);
    EXPECT_LT(renderer->CachedTextureCount(), textures) << "a hidden label gives its texture back";
}

// A frame equal to the one carried out last is skipped (nothing drawn, nothing presented); any change
// of what is drawn, a new upload under the same key, or an invalidation draws again, and reading
// pixels after a skipped frame still gives the frame on screen.
TEST_F(UiDraw, UnchangedFramesAreSkippedAndChangesDrawn) {
    loop.loop.AddPhaseHandler(FramePhase::Render, [this] { renderer->Present(); });
    Node* box = Box(canvas, "box", 10, 10, 50, 50, Color(1, 0, 0, 1));
    loop.Step();
    EXPECT_EQ(renderer->FramesDrawn(), 1u);
    loop.Step();
    loop.Step();
    EXPECT_EQ(renderer->FramesDrawn(), 1u) << "a still screen draws nothing";
    EXPECT_EQ(renderer->FramesSkipped(), 2u);
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{255, 0, 0})) << "a skipped frame keeps the pixels in place";

    box->GetComponent<Image>()->color = Color(0, 1, 0, 1);
    loop.Step();
    EXPECT_EQ(renderer->FramesDrawn(), 2u) << "a new colour";
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{0, 255, 0}));

    box->Rect().anchoredPosition = {100, 100};
    loop.Step();
    EXPECT_EQ(renderer->FramesDrawn(), 3u) << "a move";
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{0, 0, 0})) << "the old place is cleared";

    renderer->Invalidate();
    loop.Step();
    EXPECT_EQ(renderer->FramesDrawn(), 4u) << "an exposed window draws again";

    // The same key with new pixels, drawn at the same place: a new upload is a new image.
    SurfacePtr red(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32));
    SurfacePtr blue(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(red.get(), nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    SDL_FillRect(blue.get(), nullptr, SDL_MapRGBA(blue->format, 0, 0, 255, 255));
    const uint64_t key = NewTextureKey();
    const RectF place{150, 10, 40, 40};
    for (SDL_Surface* image : {red.get(), blue.get()}) {
        renderer->Begin(Color::Black());
        renderer->ForgetTexture(key);
        renderer->DrawImage(key, image, 0, place, Color::White());
        renderer->Present();
    }
    EXPECT_EQ(Pixel(170, 30), (std::array<int, 3>{0, 0, 255})) << "the second upload is shown";
}

// A software target redraws only the part of a frame that changed: frame after frame of moving,
// fading, hiding, clipped, sliced, turned and written things, the pixels drawn in part are exactly
// those the same frame drawn whole gives.
TEST_F(UiDraw, FramesDrawnInPartEqualTheSameFramesDrawnWhole) {
    loop.loop.AddPhaseHandler(FramePhase::Render, [this] { renderer->Present(); });
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 6, 6, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<uint8_t>(40 * x), p[1] = static_cast<uint8_t>(40 * y), p[2] = 200;
            p[3] = (x < 2 || x > 3) && (y < 2 || y > 3) ? 90 : 255;
        }
    Sprites::Instance().Add("test/partial", std::move(s), {2, 2, 2, 2});
    Node* mask = Box(canvas, "mask", 30, 30, 140, 120, Color(0.2f, 0.2f, 0.3f, 1));
    mask->AddComponent<RectMask>();
    std::vector<Node*> boxes;
    for (int i = 0; i < 6; ++i) {
        Node* b = Box(i < 4 ? mask : canvas, "b", 10.0f + 25 * i, 15.0f + 20 * i, 40, 30, Color(1, 0.5f, 0.2f, 0.6f));
        if (i % 2) {
            b->GetComponent<Image>()->SetSprite("test/partial");
            b->GetComponent<Image>()->type = Image::Type::Sliced;
        }
        boxes.push_back(b);
    }
    Node* textNode = Box(mask, "text", 40, 100, 120, 30, Color(0, 0, 0, 0));
    auto* label = textNode->AddComponent<TextLabel>();
    label->SetText("Partial 1");
    label->color = Color(0.9f, 1, 0.3f, 1);
    loop.Step();
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int differing = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Node* b = boxes[next(static_cast<uint32_t>(boxes.size()))];
        switch (next(6)) {
            case 0:
                b->Rect().anchoredPosition.y += 0.5f + static_cast<float>(next(7));  // scrolls a little
                break;
            case 1:
                b->Rect().anchoredPosition.x -= static_cast<float>(next(9)) - 4.0f;
                break;
            case 2:
                b->GetComponent<Image>()->color.a = 0.2f + 0.1f * static_cast<float>(next(8));
                break;
            case 3:
                b->SetActive(!b->ActiveSelf());
                break;
            case 4:
                b->Rect().rotation = next(2) ? 0.0f : 15.0f;
                break;
            case 5:
                label->SetText("Partial " + std::to_string(frame));
                break;
        }
        loop.Step();
        SurfacePtr inPart = renderer->ReadPixels();
        renderer->Invalidate();
        loop.Step();  // the same frame, drawn whole
        SurfacePtr whole = renderer->ReadPixels();
        for (int y = 0; y < 200; ++y)
            if (std::memcmp(static_cast<uint8_t*>(inPart->pixels) + y * inPart->pitch,
                            static_cast<uint8_t*>(whole->pixels) + y * whole->pitch, 200 * 4) != 0) {
                ++differing;
                break;
            }
    }
    EXPECT_EQ(differing, 0) << "frames whose pixels differ from the whole redraw";
    EXPECT_GT(renderer->FramesDrawnInPart(), 20u) << "most changes were drawn in part";
}

namespace {

// Drawing offscreen, or (true) into a window of the dummy video driver, whose software renderer
// draws into the window's surface.
class UiDrawMoved : public UiDraw, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        UiDraw::SetUp();
        if (!GetParam()) return;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        video = true;
        window = SDL_CreateWindow("moved", 0, 0, 200, 200, SDL_WINDOW_HIDDEN);
        if (!window) GTEST_SKIP() << "no window: " << SDL_GetError();
        renderer = Renderer::ForWindow(window);
        ASSERT_TRUE(renderer) << "window renderer";
        ASSERT_EQ(renderer->Width(), 200);
        ui.SetRenderer(renderer.get());
    }
    void TearDown() override {
        ui.SetRenderer(nullptr);
        renderer.reset();
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        UiDraw::TearDown();
    }
    SDL_Window* window = nullptr;
    bool video = false;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Targets, UiDrawMoved, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Window" : "Offscreen"; });

// A list that scrolls or grows under a mask is drawn by moving the pixels already there and drawing
// what the move uncovered: frame after frame of whole and fractional scrolls, rows added at the end,
// rows changed or hidden, scrolls further than the view, and things drawn under and over the list,
// the pixels are exactly those the same frame drawn whole gives.
TEST_P(UiDrawMoved, MovedListsEqualTheSameFramesDrawnWhole) {
    loop.loop.AddPhaseHandler(FramePhase::Render, [this] { renderer->Present(); });
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 6, 6, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<uint8_t>(40 * x), p[1] = static_cast<uint8_t>(40 * y), p[2] = 120;
            p[3] = (x < 2 || x > 3) && (y < 2 || y > 3) ? 70 : 255;
        }
    Sprites::Instance().Add("test/moved", std::move(s), {2, 2, 2, 2});
    const auto sliced = [](Node* n) {
        n->GetComponent<Image>()->SetSprite("test/moved");
        n->GetComponent<Image>()->type = Image::Type::Sliced;
        return n;
    };
    Box(canvas, "ground", 0, 0, 200, 200, Color(0.1f, 0.1f, 0.15f, 1));  // the same under every pixel
    sliced(Box(canvas, "under", 10, 60, 26, 50, Color(1, 1, 1, 0.8f)));  // shows through the list's left edge
    Node* mask = Box(canvas, "mask", 30, 30, 140, 130, Color(0.2f, 0.2f, 0.3f, 0.6f));
    mask->AddComponent<RectMask>();
    Node* content = mask->AddChild("content");
    content->Rect().anchorMin = content->Rect().anchorMax = content->Rect().pivot = {0, 0};
    content->Rect().sizeDelta = {140, 130};
    std::vector<Node*> rows;
    const auto addRow = [&] {
        const int i = static_cast<int>(rows.size());
        const float y = 110.0f - 23.0f * static_cast<float>(i);
        Node* row = nullptr;
        switch (i % 3) {
            case 0:
                row = sliced(Box(content, "row", 4, y, 128, 20, Color(1, 0.9f, 0.8f, 0.9f)));
                break;
            case 1:
                row = Box(content, "row", 10.5f, y + 0.25f, 122.5f, 19.5f, Color(0.3f, 0.8f, 0.6f, 0.7f));
                break;
            default: {
                row = Box(content, "row", 12, y, 116, 21, Color(0.5f, 0.5f, 0.5f, 0.3f));
                auto* label = row->AddComponent<TextLabel>();
                label->SetText("Row " + std::to_string(i));
                label->color = Color(0.9f, 1, 0.3f, 1);
            }
        }
        rows.push_back(row);
    };
    for (int i = 0; i < 8; ++i) addRow();
    Node* over = Box(canvas, "over", 166, 80, 30, 24, Color(0, 1, 0, 0.5f));  // drawn over the list
    loop.Step();
    uint32_t seed = 11;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int differing = 0;
    for (int frame = 0; frame < 160; ++frame) {
        float& scrolled = content->Rect().anchoredPosition.y;
        // Scrolls stay within the list (whole pixels, unless a half-pixel scroll left a fraction).
        const auto scrollBy = [&](float d) {
            scrolled = std::clamp(scrolled + d, 0.0f, std::max(0.0f, 23.0f * static_cast<float>(rows.size()) - 110));
        };
        switch (next(8)) {
            case 0:
                scrollBy(static_cast<float>(1 + next(25)));
                break;
            case 1:
                scrollBy(-static_cast<float>(1 + next(25)));
                break;
            case 2:
                scrollBy(0.5f);
                break;
            case 3:  // a row added at the end, the list moved up to show it
                addRow();
                scrollBy(23);
                break;
            case 4: {
                Node* row = rows[next(static_cast<uint32_t>(rows.size()))];
                if (next(2))
                    row->GetComponent<Image>()->color.a = 0.3f + 0.1f * static_cast<float>(next(6));
                else
                    row->SetActive(!row->ActiveSelf());
                break;
            }
            case 5:
                over->Rect().anchoredPosition.x = 160.0f + static_cast<float>(next(10));
                over->Rect().anchoredPosition.y = 40.0f + static_cast<float>(next(90));
                break;
            case 6:
                scrollBy(scrolled > 140 ? -140.0f : 140.0f);  // further than the view
                break;
            case 7:  // a scroll and a change together
                scrollBy(-static_cast<float>(1 + next(15)));
                rows[next(static_cast<uint32_t>(rows.size()))]->Rect().anchoredPosition.x += 1;
                break;
        }
        loop.Step();
        SurfacePtr inPart = renderer->ReadPixels();
        renderer->Invalidate();
        loop.Step();  // the same frame, drawn whole
        SurfacePtr whole = renderer->ReadPixels();
        for (int y = 0; y < 200; ++y)
            if (std::memcmp(static_cast<uint8_t*>(inPart->pixels) + y * inPart->pitch,
                            static_cast<uint8_t*>(whole->pixels) + y * whole->pitch, 200 * 4) != 0) {
                ADD_FAILURE() << "frame " << frame << " differs from the whole redraw at row " << y;
                ++differing;
                break;
            }
    }
    EXPECT_EQ(differing, 0) << "frames whose pixels differ from the whole redraw";
    EXPECT_GT(renderer->FramesMoved(), 40u) << "most scrolls moved the pixels already drawn";
}

// An image with no see-through pixel, drawn untinted at its own size, shows exactly its own pixels
// over whatever is below; tinted, or with one see-through pixel, it blends. What such an image hides
// wholly need not be drawn, but anything it leaves uncovered (an edge, a part cut off by a clip) is.
TEST_F(UiDraw, OpaqueImagesShowTheirOwnPixelsAndHideWhatIsBelow) {
    SurfacePtr image(SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_RGBA32));
    uint32_t seed = 3;
    for (int i = 0; i < 40 * 40; ++i) {
        auto* p = static_cast<uint8_t*>(image->pixels) + i * 4;
        for (int k = 0; k < 3; ++k) seed = seed * 1664525u + 1013904223u, p[k] = static_cast<uint8_t>(seed >> 24);
        p[3] = 255;
    }
    SurfacePtr holed(SDL_ConvertSurfaceFormat(image.get(), SDL_PIXELFORMAT_RGBA32, 0));
    static_cast<uint8_t*>(holed->pixels)[(5 * 40 + 5) * 4 + 3] = 0;
    const uint64_t plain = NewTextureKey(), withHole = NewTextureKey(), picture = NewTextureKey();
    renderer->Begin(Color(0.2f, 0.3f, 0.4f, 0.5f));
    renderer->FillRect({0, 0, 200, 200}, Color(1, 0, 0, 0.5f));
    renderer->DrawImage(plain, image.get(), 0, {10, 10, 40, 40}, Color::White());
    renderer->DrawImage(withHole, holed.get(), 0, {60, 10, 40, 40}, Color::White());
    renderer->DrawImage(plain, image.get(), 0, {110, 10, 40, 40}, Color(1, 1, 1, 0.5f));
    renderer->Present();
    SurfacePtr frame = renderer->ReadPixels();
    const auto at = [&frame](int x, int top) {
        return static_cast<const uint8_t*>(frame->pixels) + top * frame->pitch + x * 4;
    };
    const auto source = [&image](int x, int y) { return static_cast<const uint8_t*>(image->pixels) + (y * 40 + x) * 4; };
    int exact = 0, holeShowsBelow = 0, tintedBlends = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            exact += std::memcmp(at(10 + x, 150 + y), source(x, y), 4) == 0;
            if (x == 5 && y == 5)
                holeShowsBelow = std::memcmp(at(65, 155), at(5, 100), 4) == 0;
            else
                exact += std::memcmp(at(60 + x, 150 + y), source(x, y), 4) == 0;
            tintedBlends += std::memcmp(at(110 + x, 150 + y), source(x, y), 3) != 0;
        }
    EXPECT_EQ(exact, 2 * 40 * 40 - 1) << "an opaque image and one with a hole give their own pixels";
    EXPECT_TRUE(holeShowsBelow) << "the hole shows what is below";
    EXPECT_GT(tintedBlends, 40 * 40 / 2) << "a see-through tint blends";

    // A bubble-like image, see-through at its rounded edges and solid inside, blends exactly as SDL
    // blends it (of a solid pixel, only the pixel is left).
    SurfacePtr framed(SDL_CreateRGBSurfaceWithFormat(0, 90, 60, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x) {
            auto* p = static_cast<uint8_t*>(framed->pixels) + y * framed->pitch + x * 4;
            for (int k = 0; k < 3; ++k) seed = seed * 1664525u + 1013904223u, p[k] = static_cast<uint8_t>(seed >> 24);
            const int dx = std::max({0, 12 - x, x - 77}), dy = std::max({0, 12 - y, y - 47});
            const int d2 = dx * dx + dy * dy;
            p[3] = x < 2 || y < 2 || x > 87 || y > 57 ? 40 : d2 > 100 ? 0 : d2 > 64 ? 160 : 255;
        }
    renderer->Begin(Color(0.2f, 0.3f, 0.4f, 0.5f));
    renderer->FillRect({0, 0, 200, 200}, Color(1, 0.5f, 0, 0.5f));
    renderer->Present();
    SurfacePtr expected = renderer->ReadPixels();
    SDL_SetSurfaceBlendMode(framed.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect framedAt{30, 70, 90, 60};
    SDL_BlitSurface(framed.get(), nullptr, expected.get(), &framedAt);
    renderer->Begin(Color(0.2f, 0.3f, 0.4f, 0.5f));
    renderer->FillRect({0, 0, 200, 200}, Color(1, 0.5f, 0, 0.5f));
    renderer->DrawImage(NewTextureKey(), framed.get(), 0, {30, 70, 90, 60}, Color::White());
    renderer->Present();
    frame = renderer->ReadPixels();
    int framedDiffer = 0;
    for (int y = 0; y < 200; ++y)
        framedDiffer += std::memcmp(static_cast<uint8_t*>(frame->pixels) + y * frame->pitch,
                                    static_cast<uint8_t*>(expected->pixels) + y * expected->pitch, 200 * 4) != 0;
    EXPECT_EQ(framedDiffer, 0) << "rows that differ from SDL's own blending";

    // A screen-sized opaque picture one row short of the bottom, then clipped short of the right edge:
    // the clear shows where it does not reach, though the frame before was red there.
    SurfacePtr big(SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(big.get(), nullptr, SDL_MapRGBA(big->format, 0, 255, 0, 255));
    const auto frameWith = [&](const RectF& place, const RectF* clip) {
        renderer->Begin(Color::Black());
        renderer->FillRect({0, 0, 200, 200}, Color(1, 0, 0, 1));
        renderer->Present();
        renderer->Begin(Color(0, 0, 1, 1));
        if (clip) renderer->PushClip(*clip);
        renderer->DrawImage(picture, big.get(), 0, place, Color::White());
        if (clip) renderer->PopClip();
        renderer->FillRect({90, 90, 20, 20}, Color(1, 1, 1, 0.5f));
        renderer->Present();
    };
    frameWith({0, 1, 200, 200}, nullptr);
    EXPECT_EQ(Pixel(100, 0), (std::array<int, 3>{0, 0, 255})) << "the row below the picture";
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{0, 255, 0}));
    const RectF leftPart{0, 0, 150, 200};
    frameWith({0, 0, 200, 200}, &leftPart);
    EXPECT_EQ(Pixel(180, 100), (std::array<int, 3>{0, 0, 255})) << "the part the clip cut off";
    EXPECT_EQ(Pixel(20, 100), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Pixel(100, 100), (std::array<int, 3>{128, 255, 128})) << "drawn over the picture";
}
