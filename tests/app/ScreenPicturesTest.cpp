// The README's pictures of the main screen, drawn offscreen from the game's story at chosen
// moments (a thread with the typing indicator, the responses open, the wide layout). Skipped unless
// ZODIRID_SCREENSHOT_DIR names the folder to write them to:
//
//     ZODIRID_SCREENSHOT_DIR=docs/screenshots ./build-test/tests/app_tests --gtest_filter='ScreenPictures.*'
//
// It also checks, on every run that draws, that each moment is reached.
#include "StarterSession.h"
#include "app/GameSession.h"
#include "dialogue/Database.h"
#include "engine/Files.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiSystem.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"
#include "game/story/PlayerInfo.h"
#include "game/story/ResponseBarStates.h"
#include "engine/ui/InputField.h"
#include "game/story/ReadingComfort.h"
#include "game/story/ResponseButtonTemplate.h"
#include "game/ui/ConversationDisplayManager.h"
#include "game/ui/HoldingButton.h"
#include "game/ui/InputValidation.h"
#include "game/ui/MediaContentManager.h"
#include "game/ui/PanelTweener.h"
#include "game/ui/TextingLineTemplate.h"
#include "game/ui/ZodiridFSManager.h"
#include "game/ui/ZodiridPopupManager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using engine::SurfacePtr;

struct Pictures {
    Pictures(int width, int height) {
        // A new game every time: a data folder of its own, emptied first.
        apptest::FreshDataDir("pictures_data");
        app::SessionSettings settings = apptest::StarterSettings();
        // Pictures show the game's own story and scene, as a player sees them; the checks that run on
        // every test run keep the tests' frozen copy, so the story can grow without moving them.
        if (std::getenv("ZODIRID_SCREENSHOT_DIR")) {
            settings.configFile = std::string(ZODIRID_CONTENT_DIR) + "/game.json";
            settings.storyFile = std::string(ZODIRID_GENERATED_CONTENT_DIR) + "/story/story.json";
        }
        settings.backgroundLoad = false;
        settings.withVisuals = true;
        session = std::make_unique<app::GameSession>(settings);
        engine::Screen::SetSize(width, height);
        renderer = engine::Renderer::Offscreen(width, height);
        ui = std::make_unique<engine::UiSystem>(session->Loop());
    }
    ~Pictures() {
        ui.reset();
        session.reset();
    }
    bool Boot() {
        if (!session->Begin()) return false;
        for (int i = 0; i < 30 * 60 && !(Hub() && Hub()->gameLoadedAndStarted); ++i) session->Step();
        return Hub() && Hub()->gameLoadedAndStarted;
    }
    game::GameManager* Hub() { return session->Scene() ? session->Scene()->hub : nullptr; }
    game::ConversationManagerArticy& Conversations() { return *session->Scene()->conversations; }
    game::ConversationDisplayManager& Screen() { return *session->Scene()->screen; }
    bool Until(const std::function<bool()>& done, double limit) {
        const double end = session->GameTime() + limit;
        while (!done()) {
            if (session->GameTime() > end || session->Finished()) return false;
            // As a reader would: open a thread whose message waits to be seen.
            for (game::NpcInfo* npc : Conversations().npcsInfoArray)
                if (npc->mustBeSeenBeforeContinue && Screen().currentConversationDisplayed != npc) {
                    Screen().ButtonConversantClicked(npc);
                    break;
                }
            // ... and read the Zodirid's popups and pages on.
            if (answerPopups) AnswerZodirid();
            session->Step();
        }
        return true;
    }
    // Plays the opening as a player would: the first answer on the welcome page, the name typed on
    // the name page. False when one of them does not come.
    bool Name(const std::string& name) {
        game::ZodiridFSManager& pages = *session->Scene()->zodiridPages;
        auto page = [&] {
            game::ZodiridFSTemplate* p = pages.PageWaitingForPlayer();
            return p && p->IntroFinished() ? p : nullptr;
        };
        if (!Until([&] { return page() != nullptr; }, 30)) return false;
        if (!page()->currentResponses.empty())
            page()->currentResponses.front()->GetComponent<game::HoldingButton>()->FillingComplete();
        if (!Until([&] { return page() != nullptr && page()->nameEntry != nullptr; }, 30)) return false;
        page()->nameEntry->input->SetText(name);
        session->Step();
        page()->nameEntry->GetComponent<game::HoldingButton>()->FillingComplete();
        // The popups that follow are read on by Until.
        return true;
    }
    // Until answers the Zodirid's popups and pages (off while a test looks at one).
    bool answerPopups = true;
    // As a player would: the first answer, or the continue control when there is none; a name page
    // gets "Alex". Only controls on screen are held, once each until the popup or page moves on.
    void AnswerZodirid() {
        auto hold = [](game::HoldingButton* h) {
            if (h && h->GetNode()->ActiveInHierarchy()) h->FillingComplete();
        };
        auto first = [](const std::vector<game::ResponseButtonTemplate*>& buttons) -> game::HoldingButton* {
            return buttons.empty() || !buttons.front() ? nullptr : buttons.front()->GetComponent<game::HoldingButton>();
        };
        game::ZodiridPopupTemplate* popup = session->Scene()->zodiridPopups->popupScreen;
        if (popup && popup->IsWaitingForPlayer()) {
            hold(popup->currentResponses.empty() ? popup->defaultContinueButton : first(popup->currentResponses));
            return;
        }
        game::ZodiridFSTemplate* page = session->Scene()->zodiridPages->PageWaitingForPlayer();
        if (!page || !page->IntroFinished()) return;
        if (page->nameEntry && page->nameEntry->input) {
            if (page->nameEntry->input->Text().empty()) {
                page->nameEntry->input->SetText("Alex");
                return;  // the submit control shows itself on the next frame
            }
            hold(page->nameEntry->GetComponent<game::HoldingButton>());
            return;
        }
        hold(page->currentResponses.empty() ? page->continueButton : first(page->currentResponses));
    }
    // The thread that offers responses, or null.
    game::NpcInfo* Offering() {
        for (game::NpcInfo* npc : Conversations().npcsInfoArray)
            if (!npc->currentResponsesArticy.empty()) return npc;
        return nullptr;
    }
    void AnswerFirst() {
        game::NpcInfo* npc = Offering();
        if (!npc) return;
        dialogue::Branch chosen = npc->currentResponsesArticy.front();
        Conversations().NextMessage(&chosen);
    }
    // Draws one frame (the renderer is attached only for it) and writes it.
    void Save(const char* dir, const std::string& file) {
        ui->SetRenderer(renderer.get());
        session->Step();
        ui->SetRenderer(nullptr);
        if (dir) {
            EXPECT_TRUE(renderer->SavePng(std::string(dir) + "/" + file)) << "writes " << file;
        }
    }

    std::unique_ptr<app::GameSession> session;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::UiSystem> ui;
};

TEST(ScreenPictures, PhoneThreadTypingAndResponses) {
    const char* dir = std::getenv("ZODIRID_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZODIRID_SCREENSHOT_DIR to draw the README's pictures";
    Pictures p(540, 960);
    ASSERT_TRUE(p.Boot()) << "the starter story starts";
    ASSERT_TRUE(p.Name("Alex")) << "the welcome page and the name page";
    ASSERT_TRUE(p.Until([&] { return p.Offering() != nullptr; }, 120)) << "a first choice";
    p.AnswerFirst();
    // Answer until several messages are in the thread, then catch a character typing.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(p.Until([&] { return p.Offering() != nullptr; }, 300)) << "choice " << i;
        p.session->RunFor(1.0);
        if (i == 1) {
            p.Screen().ButtonResponseMenuClicked();
            p.session->RunFor(1.5);
            EXPECT_EQ(p.Screen().responseBar->currentResponseBarState, game::ResponseBarState::ResponseOpen)
                << "the responses are open";
            p.Save(dir, "phone-responses.png");
        }
        p.AnswerFirst();
    }
    // The next time a character types with something already in the thread, that thread is shown.
    game::NpcInfo* typing = nullptr;
    ASSERT_TRUE(p.Until(
        [&] {
            if (p.Offering()) p.AnswerFirst();
            for (game::NpcInfo* npc : p.Conversations().npcsInfoArray)
                if (npc->isWriting && npc->chatLog->size() >= 2) typing = npc;
            return typing != nullptr;
        },
        300))
        << "someone types";
    p.Screen().ButtonConversantClicked(typing);
    p.session->RunFor(1.0);
    p.Save(dir, "phone-typing.png");
}

TEST(ScreenPictures, WideWindowShowsListAndThread) {
    const char* dir = std::getenv("ZODIRID_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZODIRID_SCREENSHOT_DIR to draw the README's pictures";
    Pictures p(1600, 900);
    ASSERT_TRUE(p.Boot()) << "the starter story starts";
    ASSERT_TRUE(p.Name("Alex")) << "the welcome page and the name page";
    int answered = 0;
    ASSERT_TRUE(p.Until(
        [&] {
            if (p.Offering()) {
                p.AnswerFirst();
                ++answered;
            }
            int visible = 0;
            for (game::NpcInfo* npc : p.Conversations().npcsInfoArray) visible += npc->isButtonCurrentlyVisible ? 1 : 0;
            return visible >= 3 && answered >= 3;
        },
        600))
        << "three threads in the list";
    p.session->RunFor(2.0);
    p.Save(dir, "wide-list-and-thread.png");
}

TEST(ScreenPictures, GroupChatNamesEachWriter) {
    const char* dir = std::getenv("ZODIRID_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZODIRID_SCREENSHOT_DIR to draw the README's pictures";
    Pictures p(540, 960);
    ASSERT_TRUE(p.Boot()) << "the starter story starts";
    p.Name("Alex");
    game::NpcInfo* group = nullptr;
    // The first group chat of the story (the one the beginning opens).
    for (game::NpcInfo* npc : p.Conversations().npcsInfoArray)
        if (npc->isGroupedConversation && !group) group = npc;
    ASSERT_NE(group, nullptr) << "the story has a group chat";
    ASSERT_TRUE(p.Until(
        [&] {
            if (p.Offering()) p.AnswerFirst();
            return group->chatLog->size() >= 7;
        },
        900))
        << "the group has talked";
    p.Screen().ButtonConversantClicked(group);
    p.session->RunFor(1.5);
    p.Save(dir, "phone-group.png");
}

// Runs on every test run (it writes nothing): the start's frames, drawn, never show the empty window.
TEST(ScreenPictures, TheStartShowsTheBackdropFromItsFirstFrame) {
    Pictures p(540, 960);
    ASSERT_TRUE(p.session->Begin());
    const SDL_Color backdrop{0x4F, 0x46, 0xE5, 0xFF};
    // From the first frame through the loader's hand-over until the game has started under its cover.
    int frame = 0;
    for (; frame < 30 * 30 && !(p.Hub() && p.Hub()->gameLoadedAndStarted); ++frame) {
        p.ui->SetRenderer(p.renderer.get());
        p.session->Step();
        p.ui->SetRenderer(nullptr);
        SurfacePtr pixels = p.renderer->ReadPixels();
        ASSERT_NE(pixels, nullptr);
        // A corner, away from the title and the spinner.
        const Uint8* at = static_cast<const Uint8*>(pixels->pixels) + 20 * pixels->pitch + 20 * 4;
        SDL_Color c;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(at), pixels->format, &c.r, &c.g, &c.b, &c.a);
        EXPECT_TRUE(c.r == backdrop.r && c.g == backdrop.g && c.b == backdrop.b)
            << "frame " << frame << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        if (HasFailure()) break;
    }
    EXPECT_TRUE(p.Hub() && p.Hub()->gameLoadedAndStarted) << "the game started after " << frame << " frames";
}

}  // namespace

namespace {

// The node's rectangle on screen: min and max corner.
std::pair<engine::Vec2, engine::Vec2> ScreenRect(const engine::Node* n) {
    auto c = engine::GetWorldCorners(n);
    engine::Vec2 lo = c[0], hi = c[0];
    for (const auto& v : c) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    return {lo, hi};
}

bool Overlap(const std::pair<engine::Vec2, engine::Vec2>& a, const std::pair<engine::Vec2, engine::Vec2>& b) {
    return a.first.x < b.second.x - 1 && b.first.x < a.second.x - 1 && a.first.y < b.second.y - 1 &&
           b.first.y < a.second.y - 1;
}

// Drawn on every run (written only with ZODIRID_SCREENSHOT_DIR): the Zodirid's page, the name page
// and the popup, a photo in its bubble, the gallery with its locked placeholders and the viewer.
// Checks that the gallery's tiles lie on screen side by side, never on top of each other.
TEST(ScreenPictures, ZodiridScreensPhotosGalleryAndViewer) {
    const char* dir = std::getenv("ZODIRID_SCREENSHOT_DIR");
    Pictures p(540, 960);
    ASSERT_TRUE(p.Boot()) << "the starter story starts";
    game::ZodiridFSManager& pages = *p.session->Scene()->zodiridPages;
    game::ZodiridPopupTemplate& popup = *p.session->Scene()->zodiridPopups->popupScreen;
    game::MediaContentManager& media = *p.Hub()->mediaContentManager;
    auto page = [&] {
        game::ZodiridFSTemplate* pg = pages.PageWaitingForPlayer();
        return pg && pg->IntroFinished() ? pg : nullptr;
    };
    ASSERT_TRUE(p.Until([&] { return page() != nullptr; }, 30)) << "the welcome page";
    p.session->RunFor(1.5);  // the start cover has faded
    p.Save(dir, "zodirid-page.png");
    ASSERT_FALSE(page()->currentResponses.empty()) << "the welcome page offers answers";
    page()->currentResponses.front()->GetComponent<game::HoldingButton>()->FillingComplete();
    ASSERT_TRUE(p.Until([&] { return page() != nullptr && page()->nameEntry != nullptr; }, 30)) << "the name page";
    page()->nameEntry->input->SetText("Alex");
    p.session->RunFor(0.6);
    p.Save(dir, "zodirid-name-page.png");
    page()->nameEntry->GetComponent<game::HoldingButton>()->FillingComplete();
    p.answerPopups = false;
    ASSERT_TRUE(p.Until([&] { return popup.IsWaitingForPlayer(); }, 30)) << "the tip popup";
    p.Save(dir, "zodirid-popup.png");
    p.answerPopups = true;

    ASSERT_TRUE(p.Until(
        [&] {
            if (p.Offering()) p.AnswerFirst();
            return !media.instantiatedPhotos.empty();
        },
        300))
        << "a photo in a bubble";
    p.session->RunFor(2.0);
    p.Save(dir, "photo-bubble.png");

    media.OpenGallery();
    p.session->RunFor(1.0);
    p.Save(dir, "gallery.png");
    std::vector<engine::Node*> tiles = media.instantiatedGalleryPhotos;
    tiles.insert(tiles.end(), media.instantiatedGalleryLockedPhotos.begin(), media.instantiatedGalleryLockedPhotos.end());
    ASSERT_GE(media.instantiatedGalleryPhotos.size(), 1u) << "the photo seen";
    ASSERT_GE(media.instantiatedGalleryLockedPhotos.size(), 1u) << "placeholders for the others";
    for (size_t i = 0; i < tiles.size(); ++i) {
        const auto r = ScreenRect(tiles[i]);
        EXPECT_GT(r.second.x - r.first.x, 50.0f) << "tile " << i << " has a width";
        EXPECT_NEAR(r.second.y - r.first.y, r.second.x - r.first.x, 1.0f) << "tile " << i << " is a square cell";
        EXPECT_GE(r.first.x, 0.0f) << "tile " << i << " on screen";
        EXPECT_LE(r.second.x, 540.0f) << "tile " << i << " on screen";
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(r, ScreenRect(tiles[j]))) << "tiles " << j << " and " << i;
    }

    media.instantiatedGalleryPhotos.front()->GetComponent<game::PhotoContainer>()->GoFullScreen();
    p.session->RunFor(1.0);
    EXPECT_TRUE(media.fullscreenImages->IsOpen());
    p.Save(dir, "photo-viewer.png");
}

// The reading settings' pictures: the thread at the largest text size on a phone and on the
// smallest window, a bubble fading in with reduced motion beside still typing dots, and the
// settings' Reading section with its rows.
TEST(ScreenPictures, LargestTextReducedMotionAndTheReadingSettings) {
    const char* dir = std::getenv("ZODIRID_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZODIRID_SCREENSHOT_DIR to draw the README's pictures";
    const struct {
        int width, height;
        const char* file;
    } windows[] = {{540, 960, "phone-largest-text.png"}, {360, 600, "small-window-largest-text.png"}};
    for (const auto& w : windows) {
        Pictures p(w.width, w.height);
        ASSERT_TRUE(p.Boot()) << "the story starts";
        p.Hub()->readingComfort->OverrideTextSize(game::TextSize::Largest);
        ASSERT_TRUE(p.Name("Alex")) << "the welcome page and the name page";
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(p.Until([&] { return p.Offering() != nullptr; }, 300)) << "choice " << i;
            p.AnswerFirst();
        }
        ASSERT_TRUE(p.Until([&] { return p.Offering() != nullptr; }, 300)) << "a choice on offer";
        p.Screen().ButtonConversantClicked(p.Offering());
        p.session->RunFor(1.0);
        p.Screen().ButtonResponseMenuClicked();
        p.session->RunFor(1.5);
        p.Save(dir, w.file);
    }

    Pictures p(540, 960);
    ASSERT_TRUE(p.Boot()) << "the story starts";
    game::ReadingComfort& comfort = *p.Hub()->readingComfort;
    comfort.OverrideReducedMotion(true);
    ASSERT_TRUE(p.Name("Alex")) << "the welcome page and the name page";
    ASSERT_TRUE(p.Until([&] { return p.Offering() != nullptr; }, 300)) << "a first choice";
    p.AnswerFirst();
    // Catch the next bubble of the open thread half-way through its fade.
    auto fading = [&]() -> bool {
        for (engine::Node* line : p.Screen().instantiatedLines) {
            auto* texting = line->GetComponent<game::TextingLineTemplate>();
            engine::Node* bubble = texting ? texting->bubble : nullptr;
            auto* group = bubble ? bubble->GetComponent<engine::OpacityGroup>() : nullptr;
            if (group && group->alpha > 0.3f && group->alpha < 0.8f) return true;
        }
        return false;
    };
    ASSERT_TRUE(p.Until(
        [&] {
            if (p.Offering()) p.AnswerFirst();
            return fading();
        },
        300))
        << "a bubble fades in";
    p.Save(dir, "phone-reduced-motion.png");

    comfort.OverrideTextSize(game::TextSize::Largest);
    p.Hub()->settingsScreen->SetActive();
    p.session->RunFor(1.0);
    engine::Node* screen = p.session->Scene()->root->FindChild("ServicesCanvas")->FindChild("SettingsScreen");
    engine::Node* view = screen->FindChild("Scroll");
    engine::Node* content = view->FindChild("Content");
    engine::Node* first = content->FindChild("Section_SettingsSectionReading");
    engine::Node* last = content->FindChild("Row_SettingsTextSize");
    ASSERT_TRUE(first && last) << "the Reading section and its rows";
    auto* scroll = view->GetComponent<engine::ScrollRect>();
    // Scrolls until the whole section is in view.
    const auto inside = [&](engine::Node* n) {
        const auto r = ScreenRect(n);
        const auto v = ScreenRect(view);
        return r.first.y >= v.first.y - 0.5f && r.second.y <= v.second.y + 0.5f;
    };
    const auto inView = [&] { return inside(first) && inside(last); };
    for (float at = 1.0f; at >= 0.0f && !inView(); at -= 0.05f) {
        scroll->SetVerticalNormalizedPosition(at);
        p.session->Step();
    }
    EXPECT_TRUE(inView()) << "the Reading section fits the view";
    p.Save(dir, "settings-reading.png");
}

}  // namespace
