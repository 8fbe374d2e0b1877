// The scenario harness: boots the whole game (loader, hub, managers, flow player) headless on the
// manual clock with the scenario story (tests/app/fixtures/scenario) and a scene configuration
// derived from fixtures/scenario_config.json, starting a new game on one flow of the story.
//
//     Scenario s("Clock");                  // new game on the flow "Clock"
//     s.RunUntil([&] { return s.Log("AnaThread").size() == 1; });
//     EXPECT_EQ(s.Log("AnaThread")[0].Time, "08:01");
#pragma once

#include "StarterSession.h"
#include "app/GameSession.h"
#include "dialogue/FlowPlayer.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "game/shell/GameManager.h"
#include "game/story/ConversationManagerArticy.h"
#include "game/story/NpcInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace apptest {

// The first node of that name under `root`, depth first.
inline engine::Node* FindNamed(engine::Node* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->Name() == name) return root;
    for (const auto& child : root->Children())
        if (engine::Node* found = FindNamed(child.get(), name)) return found;
    return nullptr;
}

inline std::string FixturePath(const std::string& name) {
    return std::string(ZODIRID_TEST_DIR) + "/app/fixtures/" + name;
}
inline std::string ScenarioStory() {
    return std::string(ZODIRID_TEST_BINARY_DIR) + "/app/scenario.json";
}

inline nlohmann::json BaseConfig() {
    std::ifstream in(FixturePath("scenario_config.json"));
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

// Writes a configuration for one test and returns its path.
inline std::string WriteConfig(const nlohmann::json& config, const std::string& name) {
    std::string path = std::string(ZODIRID_TEST_BINARY_DIR) + "/app/config_" + name + ".json";
    std::ofstream(path) << config.dump(2);
    return path;
}

inline std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "_" + info->name();
}

// A Friday morning: no scenario reaches a local midnight unless it sets its own start.
inline const engine::DateTime kInternetTimeStart{2024, 5, 10, 8, 0, 0, engine::DateTimeKind::Utc};

class Scenario {
public:
    // A new game on the flow `startingPoint`; `tweak` may change the configuration first.
    // Internet time is a simulated clock starting at `kInternetTimeStart` unless `tweakSettings` changes it.
    explicit Scenario(const std::string& startingPoint, const std::function<void(nlohmann::json&)>& tweak = {},
                      bool boot = true, const std::function<void(app::SessionSettings&)>& tweakSettings = {}) {
        nlohmann::json config = BaseConfig();
        config["beginning"]["startingPoint"] = startingPoint;
        if (tweak) tweak(config);
        // Device id and saves go to the build tree, never to the user's data directory; a new game starts
        // without the save of an earlier run.
        FreshDataDir("data_" + CurrentTestName());
        settings.configFile = WriteConfig(config, CurrentTestName());
        settings.storyFile = ScenarioStory();
        settings.backgroundLoad = false;
        settings.internetTime.kind = app::InternetTimeSetting::Kind::Simulated;
        settings.internetTime.start = kInternetTimeStart;
        if (tweakSettings) tweakSettings(settings);
        session = std::make_unique<app::GameSession>(settings);
        if (boot) Boot();
    }

    // A new session on the same data folder and settings (the app was closed and opened again).
    void Reopen() {
        session.reset();
        session = std::make_unique<app::GameSession>(settings);
        recorderAttached = false;
        logged.clear();
        Boot();
    }

    // Runs the loader and the start-up until the story has started.
    void Boot() {
        if (!session->Begin()) {
            ADD_FAILURE() << "the session did not begin: " << session->Error();
            return;
        }
        for (int i = 0; i < 30 * 20 && !Started(); ++i) {
            session->Step();
            AttachRecorder();
        }
        ASSERT_TRUE(Started()) << "the game did not start: " << session->Error();
        startedAt = session->GameTime();
    }

    // Records when each entry was logged (game seconds since the story started).
    void AttachRecorder() {
        if (recorderAttached || !session->Scene()) return;
        recorderAttached = true;
        session->Scene()->conversations->entryLoggedListeners.push_back(
            [this](game::NpcInfo& thread, const game::DialogueEntryLogged& entry) {
                logged.push_back({thread.GetNode()->Name(), entry.EntryTechName, SinceStart()});
            });
    }
    struct Logged {
        std::string thread, techName;
        double at;
    };
    // When the entry with that tech name was logged (-1: never).
    double LoggedAt(const std::string& techName) const {
        for (const Logged& l : logged)
            if (l.techName == techName) return l.at;
        return -1.0;
    }

    bool Started() const {
        return session->Scene() && session->Scene()->hub && session->Scene()->hub->gameLoadedAndStarted;
    }
    // Game seconds since the story started.
    double SinceStart() const { return session->GameTime() - startedAt; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) session->Step();
    }
    void RunFor(double seconds) { session->RunFor(seconds); }
    // Steps until `done` holds (at most `limit` game seconds); false when it never did.
    bool RunUntil(const std::function<bool()>& done, double limit = 600.0) {
        double end = session->GameTime() + limit;
        while (!done()) {
            if (session->GameTime() > end || session->Finished()) return false;
            session->Step();
        }
        return true;
    }

    app::GameScene& Scene() { return *session->Scene(); }
    game::ConversationManagerArticy& Conversations() { return *Scene().conversations; }
    game::GameManager& Hub() { return *Scene().hub; }
    game::NpcInfo& Thread(const std::string& name) {
        game::NpcInfo* npc = Scene().Conversant(name);
        EXPECT_NE(npc, nullptr) << "no conversant " << name;
        return *npc;
    }
    const game::ChatLogList& Log(const std::string& thread) { return *Thread(thread).chatLog; }

    // The offered response of `thread` whose target has that tech name (null when not offered).
    const dialogue::Branch* Response(const std::string& thread, const std::string& techName) {
        for (const dialogue::Branch& b : Thread(thread).currentResponsesArticy)
            if (b.Target && b.Target->TechnicalName == techName) return &b;
        return nullptr;
    }
    // Plays the response (a copy: choosing clears the offered lists).
    bool Choose(const std::string& thread, const std::string& techName) {
        const dialogue::Branch* b = Response(thread, techName);
        if (!b) return false;
        dialogue::Branch chosen = *b;
        Conversations().NextMessage(&chosen);
        return true;
    }
    bool WaitForResponse(const std::string& thread, const std::string& techName, double limit = 120.0) {
        return RunUntil([&] { return Response(thread, techName) != nullptr; }, limit);
    }
    bool WaitForEntries(const std::string& thread, size_t count, double limit = 120.0) {
        return RunUntil([&] { return Log(thread).size() >= count; }, limit);
    }

    std::unique_ptr<app::GameSession> session;
    double startedAt = 0.0;
    bool recorderAttached = false;
    std::vector<Logged> logged;
    app::SessionSettings settings;  // the session's, kept for Reopen
};

}  // namespace apptest
