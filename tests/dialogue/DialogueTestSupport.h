// Helpers of the dialogue tests: fixture stories compiled by the build, stories compiled inline
// from source text, a script-method provider that records calls, and log capture.
#pragma once

#include "dialogue/FlowPlayer.h"
#include "dialogue/Log.h"
#include "dialogue/StorySource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogue::testing {

// A fixture compiled by the build from tests/dialogue/fixtures/<name>/.
inline std::unique_ptr<ArticyDatabase> LoadFixture(const std::string& name) {
    // For the name "flow" the path is ZODIRID_TEST_BINARY_DIR followed by /dialogue/flow.json, so
    // the fixture has to be built before the test runs.
    LoadResult r = ArticyDatabase::LoadFromFile(std::string(ZODIRID_TEST_BINARY_DIR) + "/dialogue/" + name + ".json");
    // Fatal ASSERT macros need a function that returns void, so a failed load is only recorded
    // here and the function goes on. Callers therefore compare the result with nullptr before they
    // use it.
    EXPECT_TRUE(r) << r.error;
    // The move is required: r.database is a member of a local, which a return does not move by
    // itself, and a unique_ptr cannot be copied.
    return std::move(r.database);
}

// Compiles source text (one file) and loads it with every package loaded.
inline std::unique_ptr<ArticyDatabase> CompileInline(const std::string& source) {
    StoryBuild b = CompileStory({{"inline.story", source}});
    // Each diagnostic fails the test, even one that leaves b.ok true, so inline stories have to
    // compile without a single message.
    for (const Diagnostic& d : b.diagnostics) ADD_FAILURE() << d.ToString();
    if (!b.ok) return nullptr;
    LoadResult r = ArticyDatabase::LoadFromString(b.json, "inline.json");
    EXPECT_TRUE(r) << r.error;
    // Loading every package spares the tests the package defaults: GetObject finds any object of
    // the inline story.
    if (r) {
        for (const std::string& p : r.database->GetPackagesNames()) r.database->LoadPackage(p);
    }
    return std::move(r.database);
}

// Records each script-method call with whether it came during a forecast.
class RecordingProvider final : public IScriptMethodProvider {
public:
    struct Call {
        std::string text;
        bool forecast;
    };
    std::vector<Call> calls;
    std::vector<std::string> Real() const {
        std::vector<std::string> out;
        for (const Call& c : calls) {
            if (!c.forecast) out.push_back(c.text);
        }
        return out;
    }
    // The forecast flag is read during the call and stored beside the text, because it may have
    // changed by the time a test looks at calls.
    void Add(std::string s) { calls.push_back({std::move(s), IsCalledInForecast}); }
    void AnalyticsChoiceMade(const std::string& a, const std::string& b) override {
        Add("AnalyticsChoiceMade " + a + "," + b);
    }
    void AnalyticsStepReached(const std::string& a) override { Add("AnalyticsStepReached " + a); }
    void GroupedConversationFinished() override { Add("GroupedConversationFinished"); }
    void SaveGame() override { Add("SaveGame"); }
    void OpenRating() override { Add("OpenRating"); }
    void PlayAdFromFlow(const std::string& a) override { Add("PlayAdFromFlow " + a); }
    void AddToHardCurrency(const std::string& a, const std::string& b) override {
        Add("AddToHardCurrency " + a + "," + b);
    }
    void CheckIfRVAvailable() override {
        Add("CheckIfRVAvailable");
        // An empty std::function throws when called, hence the second test. The call is recorded
        // first, so it stays in the list whatever the hook changes.
        if (!IsCalledInForecast && onRealCheckIfRVAvailable) onRealCheckIfRVAvailable();
    }
    // What the real (not forecast) CheckIfRVAvailable does besides being recorded.
    std::function<void()> onRealCheckIfRVAvailable;
    void AdPresented(const std::string& a) override { Add("AdPresented " + a); }
    void AnalyticsNameChosen() override { Add("AnalyticsNameChosen"); }
    void UnlockAchievement(const std::string& a) override { Add("UnlockAchievement " + a); }
    void OpenMenuFromFlow(const std::string& a) override { Add("OpenMenuFromFlow " + a); }
    void OpenQuenvoInstagramPage() override { Add("OpenQuenvoInstagramPage"); }
    void AnalyticsPremiumChoicePresented(const std::string& a, const std::string& b) override {
        Add("AnalyticsPremiumChoicePresented " + a + "," + b);
    }
    void AnalyticsStoryReached(const std::string& a) override { Add("AnalyticsStoryReached " + a); }
    void OpenStorePage(const std::string& a) override { Add("OpenStorePage " + a); }
    void SetProfilePicture(const std::string& a, const std::string& b) override {
        Add("SetProfilePicture " + a + "," + b);
    }
    void ReachEnding(const std::string& a) override { Add("ReachEnding " + a); }
};

// Captures the runtime's log lines while it lives.
class LogLines {
public:
    LogLines() {
        // The sink captures this, so the object must stay where it was built until the destructor
        // puts the former sink back. Nested captures have to end in reverse order, which local
        // variables do.
        previous = SetLogSink([this](LogLevel level, std::string_view text) {
            // The view is copied into a string because the text behind it need not outlive the
            // call.
            lines.push_back({level, std::string(text)});
        });
    }
    ~LogLines() { SetLogSink(std::move(previous)); }
    // Matches the level exactly and the text by substring, so tests can name just the telling part
    // of a message.
    int Count(LogLevel level, std::string_view part) const {
        int n = 0;
        for (const auto& [l, t] : lines) {
            if (l == level && t.find(part) != std::string::npos) ++n;
        }
        return n;
    }
    std::vector<std::pair<LogLevel, std::string>> lines;

private:
    LogSink previous;
};

// Tech names of the valid branches' targets of the current pause.
inline std::vector<std::string> ValidTargets(ArticyFlowPlayer& player) {
    std::vector<std::string> out;
    for (const Branch& b : player.AvailableBranches()) {
        if (b.IsValid) out.push_back(b.Target->TechnicalName);
    }
    return out;
}

// Searches valid and invalid branches alike and gives nullptr if none leads to the name. The
// pointer refers into the player's own list, so copy the Branch if it has to outlast the current
// pause.
inline const Branch* BranchTo(ArticyFlowPlayer& player, const std::string& techName) {
    for (const Branch& b : player.AvailableBranches()) {
        if (b.Target->TechnicalName == techName) return &b;
    }
    return nullptr;
}

}  // namespace dialogue::testing
