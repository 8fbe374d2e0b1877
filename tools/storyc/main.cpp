// storyc: the writers' story compiler.
//   storyc build SRC... -o story.json     compile; every error is "file:line: message"; exit 1 on errors
//   storyc check SRC...                   the same checks plus warnings; writes nothing
//   storyc play story.json [--start TECHNAME] [--choices 2,1,1] [--lang ID]
//                                         play in the terminal; choices from --choices, then stdin
#include "dialogue/FlowPlayer.h"
#include "dialogue/Log.h"
#include "dialogue/StorySource.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

using namespace dialogue;

namespace {

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int Build(const std::vector<std::string>& paths, const std::string& output, bool check) {
    std::vector<SourceFile> files;
    for (const std::string& p : paths) {
        SourceFile f{p, {}};
        if (!ReadFile(p, f.text)) {
            std::cerr << p << ":0: cannot be read\n";
            return 1;
        }
        files.push_back(std::move(f));
    }
    StoryBuild b = CompileStory(files, check);
    int errors = 0, warnings = 0;
    for (const Diagnostic& d : b.diagnostics) {
        std::cerr << d.ToString() << "\n";
        (d.warning ? warnings : errors)++;
    }
    if (!b.ok) {
        std::cerr << "storyc: " << errors << " error" << (errors == 1 ? "" : "s") << "\n";
        return 1;
    }
    // The export must load: the runtime is the final judge of what storyc wrote.
    LoadResult r = ArticyDatabase::LoadFromString(b.json, output.empty() ? "story" : output);
    if (!r) {
        std::cerr << "storyc: the compiled story does not load: " << r.error << "\n";
        return 1;
    }
    if (check) {
        std::cerr << "storyc: ok, " << warnings << " warning" << (warnings == 1 ? "" : "s") << "\n";
        return 0;
    }
    const std::string tmp = output + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << b.json;
        if (!out) {
            std::cerr << output << ":0: cannot be written\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, output, ec);
    if (ec) {
        std::cerr << output << ":0: cannot be written: " << ec.message() << "\n";
        return 1;
    }
    return 0;
}

// Prints the script methods the story calls (only when played for real, never in a forecast).
class PrintingProvider final : public IScriptMethodProvider {
public:
    void Print(const std::string& call) {
        if (!IsCalledInForecast) std::cout << "  [" << call << "]\n";
    }
    void AnalyticsChoiceMade(const std::string& a, const std::string& b) override {
        Print("AnalyticsChoiceMade " + a + ", " + b);
    }
    void AnalyticsStepReached(const std::string& a) override { Print("AnalyticsStepReached " + a); }
    void GroupedConversationFinished() override { Print("GroupedConversationFinished"); }
    void SaveGame() override { Print("SaveGame"); }
    void OpenRating() override { Print("OpenRating"); }
    void PlayAdFromFlow(const std::string& a) override { Print("PlayAdFromFlow " + a); }
    void AddToHardCurrency(const std::string& a, const std::string& b) override {
        Print("AddToHardCurrency " + a + ", " + b);
    }
    void CheckIfRVAvailable() override { Print("CheckIfRVAvailable"); }
    void AdPresented(const std::string& a) override { Print("AdPresented " + a); }
    void AnalyticsNameChosen() override { Print("AnalyticsNameChosen"); }
    void UnlockAchievement(const std::string& a) override { Print("UnlockAchievement " + a); }
    void OpenMenuFromFlow(const std::string& a) override { Print("OpenMenuFromFlow " + a); }
    void OpenQuenvoInstagramPage() override { Print("OpenQuenvoInstagramPage"); }
    void AnalyticsPremiumChoicePresented(const std::string& a, const std::string& b) override {
        Print("AnalyticsPremiumChoicePresented " + a + ", " + b);
    }
    void AnalyticsStoryReached(const std::string& a) override { Print("AnalyticsStoryReached " + a); }
    void OpenStorePage(const std::string& a) override { Print("OpenStorePage " + a); }
};

int Play(const std::string& path, std::string startName, const std::string& choices, const std::string& lang) {
    SetLogSink([](LogLevel, std::string_view text) { std::cerr << text << "\n"; });
    LoadResult r = ArticyDatabase::LoadFromFile(path);
    if (!r) {
        std::cerr << r.error << "\n";
        return 1;
    }
    ArticyDatabase& db = *r.database;
    for (const std::string& p : db.GetPackagesNames()) db.LoadPackage(p);
    if (!lang.empty() && !db.GetLocalization().SetLanguage(lang)) return 1;
    if (startName.empty()) startName = db.StartObjectName();
    ArticyObject* start = db.GetObject(startName);
    if (!start) {
        std::cerr << "storyc: no object '" << startName << "' to start on\n";
        return 1;
    }
    std::vector<int> queued;
    std::stringstream cs(choices);
    for (std::string item; std::getline(cs, item, ',');) {
        try {
            queued.push_back(std::stoi(item));
        } catch (const std::exception&) {
            std::cerr << "storyc: --choices takes numbers like 2,1,1\n";
            return 1;
        }
    }
    std::size_t nextQueued = 0;

    PrintingProvider provider;
    ArticyFlowPlayer player(db);
    player.SetMethodProvider(&provider);
    player.StartOn(start);
    for (int pauses = 0; pauses < 100000; ++pauses) {
        auto* fragment = player.CurrentObject() ? player.CurrentObject()->As<DialogueFragment>() : nullptr;
        if (!fragment) break;
        const Entity* speaker = fragment->SpeakerEntity();
        std::cout << (speaker ? speaker->DisplayName() + ": " : std::string()) << fragment->Text() << "\n";
        std::vector<Branch> valid;
        for (const Branch& b : player.AvailableBranches()) {
            if (b.IsValid) valid.push_back(b);
        }
        if (valid.empty()) {
            std::cout << "(end of flow)\n";
            return 0;
        }
        if (valid.size() == 1) {
            player.Play(valid[0]);
            continue;
        }
        for (std::size_t i = 0; i < valid.size(); ++i) {
            auto* t = valid[i].Target->As<DialogueFragment>();
            std::cout << "  " << i + 1 << ". " << (t ? t->MenuText() : valid[i].Target->TechnicalName) << "\n";
        }
        int choice = 0;
        while (choice < 1 || choice > static_cast<int>(valid.size())) {
            if (nextQueued < queued.size()) {
                choice = queued[nextQueued++];
                std::cout << "> " << choice << "\n";
            } else {
                std::cout << "> " << std::flush;
                std::string line;
                if (!std::getline(std::cin, line)) {
                    std::cout << "\n(end of input)\n";
                    return 0;
                }
                try {
                    choice = std::stoi(line);
                } catch (const std::exception&) {
                    choice = 0;
                }
            }
            if (choice < 1 || choice > static_cast<int>(valid.size()))
                std::cout << "Choose a number from 1 to " << valid.size() << "\n";
        }
        player.Play(valid[choice - 1]);
    }
    std::cout << "(stopped: the flow loops)\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"storyc: compiles, checks and plays Zodirid stories"};
    app.require_subcommand(1);
    std::vector<std::string> sources;
    std::string output;
    auto* build = app.add_subcommand("build", "compile story sources into a story export");
    build->add_option("sources", sources, "*.story and *.loc files")->required();
    build->add_option("-o,--output", output, "the export to write")->required();
    auto* check = app.add_subcommand("check", "check story sources and warn about likely mistakes");
    check->add_option("sources", sources, "*.story and *.loc files")->required();
    std::string story, start, choices, lang;
    auto* play = app.add_subcommand("play", "play a compiled story in the terminal");
    play->add_option("story", story, "the story export")->required();
    play->add_option("--start", start, "tech name of the object to start on");
    play->add_option("--choices", choices, "choices to take first, e.g. 2,1,1");
    play->add_option("--lang", lang, "language identifier");
    CLI11_PARSE(app, argc, argv);
    if (*build) return Build(sources, output, false);
    if (*check) return Build(sources, "", true);
    return Play(story, start, choices, lang);
}
