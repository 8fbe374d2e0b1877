// storyc play: the story as the game plays it, in the terminal. Lines are routed by speaker as the
// conversation manager routes them: each conversant's thread (a grouped conversation keeps the thread
// of the group), the player's lines (never-sent ones are not sent), thoughts, the Zodirid's narration,
// pages and popups, and the chapters' interludes; a line with a skip jump reached a second time jumps;
// the player's responses are the valid branches the player speaks, top to bottom, premium ones marked
// with their price until paid; the player tag, price tags and sprites are put in; the story clock moves
// with the lines' dates and typing times. At the prompt: a number chooses; "v" lists the variables,
// "b" goes back one choice, "q" quits.
#include "Play.h"

#include "Files.h"
#include "GameSetup.h"

#include "dialogue/Database.h"
#include "dialogue/Features.h"
#include "dialogue/FlowPlayer.h"
#include "dialogue/Log.h"
#include "dialogue/Objects.h"
#include "dialogue/ScriptMethods.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "game/economy/PriceTable.h"

namespace storyc {
namespace {

using namespace dialogue;
namespace fs = std::filesystem;

// The story clock: seconds since the epoch, in the story's own (local) time.
using Clock = std::int64_t;

// Fields the text does not supply keep their defaults, because sscanf stops at the first mismatch:
// "2017-01-05" gives 22:14:00 on that day. The date counts as days since 1970 with no time zone:
// 2016-11-17T22:14:00 is day 17122, so 17122 * 86400 + 80040 = 1479420840.
Clock ParseDate(const std::string& iso) {
    int y = 2016, mo = 11, d = 17, h = 22, mi = 14, s = 0;
    std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    const auto days = std::chrono::sys_days(std::chrono::year(y) / mo / d).time_since_epoch().count();
    return static_cast<Clock>(days) * 86400 + h * 3600 + mi * 60 + s;
}

// A date feature ("d1h8m30"): s, m, h set the second, minute and hour, d adds days, in that order.
Clock ApplyDate(Clock clock, const std::string& rule) {
    // Each letter is keyed in lower case with the number after it; a letter given twice keeps the
    // last number, one with no number counts as 0, and atol drops a decimal part.
    std::map<char, long> parts;
    for (std::size_t i = 0; i < rule.size();) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(rule[i])));
        std::size_t j = i + 1;
        while (j < rule.size() && (std::isdigit(static_cast<unsigned char>(rule[j])) || rule[j] == '.')) ++j;
        parts[letter] = std::atol(rule.substr(i + 1, j - i - 1).c_str());
        i = j;
    }
    // The clock is split into midnight and the seconds since then. From Thu 17/11 22:14, "d1h8m30"
    // gives Fri 18/11 08:30; with "h23" alone the day and the minute stay and it becomes 23:14.
    Clock day = clock - clock % 86400, time = clock % 86400;
    long h = time / 3600, m = time / 60 % 60, s = time % 60;
    // A number past the end of its unit, such as m75, is ignored and the old value stays, while d
    // has no limit and can cross into another month.
    if (parts.count('s') && parts['s'] < 60) s = parts['s'];
    if (parts.count('m') && parts['m'] < 60) m = parts['m'];
    if (parts.count('h') && parts['h'] < 24) h = parts['h'];
    if (parts.count('d')) day += parts['d'] * 86400;
    return day + h * 3600 + m * 60 + s;
}

// Day 17122 with 80040 seconds reads "Thu 17/11 22:14". The weekday takes three letters and a
// space, which Time() cuts off by position, so the two must change together.
std::string FormatClock(Clock clock) {
    const std::chrono::sys_days day{std::chrono::days(clock / 86400)};
    const std::chrono::year_month_day ymd(day);
    static const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const unsigned weekday = std::chrono::weekday(day).c_encoding();
    return fmt::format("{} {:02}/{:02} {:02}:{:02}", weekdays[weekday], static_cast<unsigned>(ymd.day()),
                       static_cast<unsigned>(ymd.month()), clock % 86400 / 3600, clock % 3600 / 60);
}

// The text as the game shows it: the player tag, price tags and sprites put in, bold and the other
// styles dropped.
std::string Shown(std::string text, const GameSetup& setup, const std::string& name) {
    for (std::size_t at; !setup.playerTag.empty() && (at = text.find(setup.playerTag)) != std::string::npos;)
        text.replace(at, setup.playerTag.size(), name);
    for (std::size_t at; (at = text.find("<price-tag>")) != std::string::npos;) {
        const std::size_t end = text.find("</price-tag>", at);
        // An opening tag without its end stops the loop, else the same tag would be found again
        // and again; it then stays in the text.
        if (end == std::string::npos) break;
        const std::string key = text.substr(at + 11, end - at - 11);
        text.replace(at, end + 12 - at, std::to_string(game::DefaultPrice(key)));
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            const std::string tag = close == std::string::npos ? "" : text.substr(i + 1, close - i - 1);
            if (tag.rfind("sprite", 0) == 0) {
                // For a tag holding sprite name="emoji/heart" this takes what follows the '=',
                // drops the quotes, cuts at the first space and strips "emoji/", which leaves
                // ":heart:". A tag with no '=' gives an empty name.
                std::string name = tag.substr(tag.find('=') == std::string::npos ? tag.size() : tag.find('=') + 1);
                name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
                name = name.substr(0, name.find(' '));
                if (name.rfind("emoji/", 0) == 0) name = name.substr(6);
                out += ":" + name + ":";
                i = close;
                continue;
            }
            static const char* styles[] = {"b", "/b", "i", "/i", "/size", "/color"};
            if (std::find(std::begin(styles), std::end(styles), tag) != std::end(styles) || tag.rfind("size=", 0) == 0 ||
                tag.rfind("color=", 0) == 0) {
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The methods the story calls, printed as they happen (never during a forecast).
class Methods final : public IScriptMethodProvider {
public:
    // Set while choices are replayed after going back, so the calls on that stretch are not
    // printed a second time.
    bool quiet = false;
    void Print(const std::string& call) {
        if (!IsCalledInForecast && !quiet) std::cout << "  [" << call << "]\n";
    }
    void AnalyticsChoiceMade(const std::string& a, const std::string& b) override { Print("AnalyticsChoiceMade " + a + ", " + b); }
    void AnalyticsStepReached(const std::string& a) override { Print("AnalyticsStepReached " + a); }
    void GroupedConversationFinished() override { Print("GroupedConversationFinished"); }
    void SaveGame() override { Print("SaveGame"); }
    void OpenRating() override { Print("OpenRating"); }
    void PlayAdFromFlow(const std::string& a) override { Print("PlayAdFromFlow " + a); }
    void AddToHardCurrency(const std::string& a, const std::string& b) override {
        Print(fmt::format("AddToHardCurrency {} ({} gold kisses), {}", a, game::DefaultPrice(a), b));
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
    void SetProfilePicture(const std::string& a, const std::string& b) override { Print("SetProfilePicture " + a + ", " + b); }
    void ReachEnding(const std::string& a) override { Print("ReachEnding " + a); }
};

// `like` gives the type the text must fit, and nullopt means that it does not. For a bool only
// true, false, 1 and 0 pass; for an int the whole text must be a number within 32 bits, so "12x"
// fails because stoll used 2 of its 3 characters. For other types the text is taken as a string
// unchanged.
std::optional<Value> ParseValue(const Value& like, const std::string& text) {
    if (like.IsBool()) {
        if (text == "true" || text == "1") return Value(true);
        if (text == "false" || text == "0") return Value(false);
        return std::nullopt;
    }
    if (like.IsInt()) {
        try {
            std::size_t used = 0;
            const long long v = std::stoll(text, &used);
            if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
            return Value(static_cast<std::int32_t>(v));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return Value(text);
}

// How Run ended. Back makes Play start a new session with one choice fewer, Error gives exit code
// 1, and the others give 0.
enum class Outcome { Ended, InputEnded, Quit, Back, Error };

// One play from the start, taking `taken` first (quietly up to `quietChoices` of them), then the input.
class Session {
public:
    // The database, setup and options are held by reference and must outlive the session. The seed
    // makes the typing times repeat, so a replay of the same choices brings the clock to the same
    // time.
    Session(ArticyDatabase& db, const GameSetup& setup, const PlayOptions& options)
        : db(db), setup(setup), options(options), random(options.seed) {}

    std::vector<int> taken;  // every choice made, in order
    // While `taken` is shorter than this, Say, the menu and the method calls are silent. With 2,
    // output starts once the second replayed choice is made.
    std::size_t quietChoices = 0;

    // Moves the flow from pause to pause: each round shows the current line, then either continues
    // or asks for a choice and plays it. Choices come from queuedTaken first, then `queued`, then
    // standard input. The flow has ended when the player stands on no dialogue fragment or has no
    // valid branch.
    Outcome Run(std::vector<int> queued) {
        methods.quiet = quietChoices > 0;
        ArticyFlowPlayer player(db);
        player.SetMethodProvider(&methods);
        ArticyObject* start = db.GetObject(options.start.empty() ? db.StartObjectName() : options.start);
        if (!start) {
            std::cerr << "storyc: no object '" << (options.start.empty() ? db.StartObjectName() : options.start)
                      << "' to start on\n";
            return Outcome::Error;
        }
        clock = ParseDate(setup.beginningDate);
        player.StartOn(start);
        std::size_t nextQueued = 0;
        // The limit ends a story that cycles without a choice, which would otherwise never return;
        // choices and skip jumps count as rounds too.
        for (int pauses = 0; pauses < 200000; ++pauses) {
            auto* fragment = player.CurrentObject() ? player.CurrentObject()->As<DialogueFragment>() : nullptr;
            if (!fragment) {
                Say("(end of flow)");
                return Outcome::Ended;
            }
            const std::string name = fragment->TechnicalName;
            if (auto* skip = fragment->GetFeature<Feature_SkipFeature>(); skip && skip->Jump_To_If_Already_Seen()) {
                // The first visit only notes the name and shows the line; on a later one the flow
                // moves to the target, and the `continue` keeps the line from being shown again.
                if (seen.count(name)) {
                    player.StartOn(skip->Jump_To_If_Already_Seen());
                    continue;
                }
                seen.insert(name);
            }
            Route(*fragment);
            std::vector<Branch> responses;
            for (const Branch& b : player.AvailableBranches()) {
                auto* target = b.IsValid && b.Target ? b.Target->As<DialogueFragment>() : nullptr;
                if (target && target->SpeakerEntity() && target->SpeakerEntity()->TechnicalName == setup.player)
                    responses.push_back(b);
            }
            if (responses.empty()) {
                bool any = false;
                for (const Branch& b : player.AvailableBranches()) any = any || b.IsValid;
                if (!any) {
                    Say("(end of flow)");
                    return Outcome::Ended;
                }
                player.Continue();
                continue;
            }
            // The menu follows the vertical position of the targets, smallest y first, and the
            // stable sort keeps the branch order at equal heights. The numbers in --choices count
            // in this order, so a change here changes what they choose.
            std::stable_sort(responses.begin(), responses.end(), [](const Branch& a, const Branch& b) {
                return a.Target->Position.y < b.Target->Position.y;
            });
            const bool quiet = taken.size() < quietChoices;
            methods.quiet = quiet;
            if (!quiet) {
                for (std::size_t i = 0; i < responses.size(); ++i) {
                    auto* t = responses[i].Target->As<DialogueFragment>();
                    std::cout << "  " << i + 1 << ". " << Shown(t->MenuText(), setup, options.name) << Premium(*t) << "\n";
                }
            }
            int choice = 0;
            while (choice < 1 || choice > static_cast<int>(responses.size())) {
                if (taken.size() < queuedTaken.size()) {
                    choice = queuedTaken[taken.size()];
                } else if (nextQueued < queued.size()) {
                    // A queued number out of range is reported like a typed one, and the next
                    // queued number is tried for the same menu.
                    choice = queued[nextQueued++];
                    std::cout << "> " << choice << "\n";
                } else {
                    std::cout << "> " << std::flush;
                    std::string line;
                    if (!std::getline(std::cin, line)) {
                        std::cout << "\n(end of input)\n";
                        return Outcome::InputEnded;
                    }
                    if (!isatty(STDIN_FILENO)) std::cout << line << "\n";  // what a pipe chose, on its line
                    line.erase(0, line.find_first_not_of(" \t"));
                    if (line == "q") return Outcome::Quit;
                    if (line == "b") {
                        if (taken.empty()) {
                            std::cout << "(no choice to go back on)\n";
                            continue;
                        }
                        return Outcome::Back;
                    }
                    if (line == "v") {
                        for (const auto& [full, value] : db.GetGlobalVariables().Store().Variables())
                            std::cout << "  " << full << " = " << value.ToString() << "\n";
                        std::cout << "  (thread " << thread << ", " << FormatClock(clock) << ", seen " << seen.size()
                                  << ", paid " << paid.size() << ")\n";
                        continue;
                    }
                    // atoi gives 0 for text that does not start with a number, which is out of
                    // range, so the hint is printed and the menu stays open.
                    choice = std::atoi(line.c_str());
                }
                if (choice < 1 || choice > static_cast<int>(responses.size())) {
                    std::cout << "Choose a number from 1 to " << responses.size() << " (v: variables, b: back, q: quit)\n";
                    choice = 0;
                }
            }
            auto* chosen = responses[choice - 1].Target->As<DialogueFragment>();
            // Paying is recorded by technical name; Premium then gives nothing for this line, so
            // no price is shown when the menu comes round again. No balance is checked.
            if (!Premium(*chosen).empty()) paid.insert(chosen->TechnicalName.str());
            taken.push_back(choice);
            // Must come before Play, so that the methods called on the way out of the last
            // replayed choice are printed along with the lines that lead to the reopened menu.
            if (taken.size() == quietChoices) methods.quiet = false;
            player.Play(responses[choice - 1]);
        }
        Say("(stopped: the flow loops)");
        return Outcome::Ended;
    }

    std::vector<int> queuedTaken;  // choices replayed (going back)

private:
    void Say(const std::string& text) {
        if (taken.size() >= quietChoices) std::cout << text << "\n";
    }

    // Empty means free: no price key, a price of 0 or less, or a response paid for in this
    // session. Run uses the same result to print the mark and to decide what goes into `paid`.
    std::string Premium(const DialogueFragment& f) const {
        auto* choice = f.GetFeature<Feature_ChoicesFeature>();
        if (!choice || choice->Choice_Price().empty() || paid.count(f.TechnicalName.str())) return {};
        const int price = game::DefaultPrice(choice->Choice_Price());
        if (price <= 0) return {};
        return fmt::format("   [premium: {} gold kisses]", price);
    }

    float Random01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }

    void SetThread(const std::string& name) {
        if (name == thread) return;
        thread = name;
        Say("-- " + thread + " --");
    }

    // The thread of a player line or a thought: the conversant the line names, else the current one.
    void FollowConversant(const DialogueFragment& f) {
        // An entity that is no conversant leaves the thread as it is. This call can also lead out
        // of a group thread, which Route does not leave for an ordinary conversant.
        if (auto* c = f.GetFeature<Feature_ConversantFeature>(); c && c->Different_Conversant())
            if (auto it = setup.conversants.find(c->Different_Conversant()->TechnicalName.str()); it != setup.conversants.end())
                SetThread(it->second.name);
    }

    // Picks the form of a line by its speaker. For conversants and the player the order counts:
    // the thread is set first, then the date rule, then the typing time, so the printed time is
    // that of the finished message.
    void Route(const DialogueFragment& f) {
        const Entity* speaker = f.SpeakerEntity();
        if (!speaker) return;
        const std::string who = speaker->TechnicalName;
        const std::string text = Shown(f.Text(), setup, options.name);
        if (f.TechnicalName == lastLogged) return;  // a resumed position is not shown twice
        auto date = [&] {
            if (auto* d = f.GetFeature<Feature_DateFeature>()) clock = ApplyDate(clock, d->Date_From_Last_Message());
        };
        // Seconds for the whole text, from one random draw: with 0.1 and 0.05 a text of 20 bytes
        // takes from 2 to 3 seconds. The clock counts whole seconds, so the callers' casts drop
        // the fraction.
        auto typing = [&](float min, float add) {
            return (min + add * Random01()) * static_cast<float>(text.size());
        };
        auto sent = [&] {
            auto* s = f.GetFeature<Feature_SentFeature>();
            return !(s && s->Never_Sent());
        };
        if (auto it = setup.conversants.find(who); it != setup.conversants.end()) {
            const Conversant& c = it->second;
            if (c.grouped) {
                SetThread(c.name);
                return;
            }
            // In a group thread the other conversants speak there, so their own thread is not
            // opened.
            if (!groupThread()) SetThread(c.name);
            date();
            float seconds = c.beforeMin + c.beforeAdd * Random01();
            if (auto* ai = f.GetFeature<Feature_AIFeature>(); ai && !ai->Writing_AI().empty()) {
                // The listed times replace the drawn pause and are summed: "2-3-1.5" gives 6.5
                // seconds. The typing time of a sent line still comes on top.
                seconds = 0;
                std::stringstream parts(ai->Writing_AI());
                for (std::string p; std::getline(parts, p, '-');) seconds += std::strtof(p.c_str(), nullptr);
            }
            if (!sent()) {
                // A message never sent costs the pause but no time for its length, and since Log
                // is not called, lastLogged keeps the previous line.
                clock += static_cast<Clock>(seconds * setup.timeMultiplier);
                Say(fmt::format("         ({} types... and never sends it)", speaker->DisplayName()));
                return;
            }
            clock += static_cast<Clock>((seconds + typing(c.writingMin, c.writingAdd)) * setup.timeMultiplier);
            Log(fmt::format("{} {}: {}", Time(), speaker->DisplayName(), text), f);
        } else if (who == setup.player) {
            FollowConversant(f);
            date();
            // The date rule has been applied by now, so an unsent player line can still move the
            // clock though nothing is shown.
            if (!sent()) return;
            clock += static_cast<Clock>(typing(setup.playerWritingMin, setup.playerWritingAdd) * setup.timeMultiplier);
            Log(fmt::format("{} {}: {}", Time(), speaker->DisplayName(), text), f);
        } else if (who == setup.thought || who == setup.narration) {
            FollowConversant(f);
            Log(fmt::format("         ({}) {}", who == setup.thought ? "thought" : speaker->DisplayName(), text), f);
        } else if (who == setup.page || who == setup.popup) {
            Log(fmt::format("[{} {}] {}", speaker->DisplayName(), who == setup.page ? "page" : "popup", text), f);
        } else if (who == setup.answerToZodirid) {
            Log(fmt::format("[to the Zodirid] {}", text), f);
        } else if (who == setup.chapters) {
            Log(fmt::format("==== interlude: {} ({}) ====", Shown(f.MenuText(), setup, options.name), text), f);
        } else {
            Log(fmt::format("{}: {}", speaker->DisplayName(), text), f);
        }
    }

    bool groupThread() const {
        for (const auto& [entity, c] : setup.conversants)
            if (c.grouped && c.name == thread) return true;
        return false;
    }

    std::string Time() const { return FormatClock(clock).substr(4); }

    void Log(const std::string& line, const DialogueFragment& f) {
        // Noted even while output is quiet, so that Route recognises the same line also at the end
        // of a replay.
        lastLogged = f.TechnicalName.str();
        std::string shown = line;
        if (auto* media = f.GetFeature<Feature_Media_ContentFeature>(); media && !media->Picture_Name().empty())
            shown += " [photo " + media->Picture_Name() + "]";
        Say(shown);
    }

    ArticyDatabase& db;
    const GameSetup& setup;
    const PlayOptions& options;
    std::mt19937 random;
    Methods methods;
    Clock clock = 0;
    std::string thread, lastLogged;
    // These start empty in a new session, and a replay fills them again by going through the same
    // Run.
    std::set<std::string> seen, paid;
};

}  // namespace

// Each round of the loop loads the story anew, sets the language, name and variables, and runs one
// session. Going back has no undo: it replays every choice but the last on a fresh database,
// quietly, so variables, clock, paid and seen lines are built up again.
int Play(const PlayOptions& options) {
    SetLogSink([](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info) std::cerr << text << "\n";
    });
    GameSetup setup;
    if (!ReadSetup(FindGameJson(options.game, options.story), setup)) return 1;
    std::vector<int> queued;
    std::stringstream cs(options.choices);
    for (std::string item; std::getline(cs, item, ',');) {
        try {
            queued.push_back(std::stoi(item));
        } catch (const std::exception&) {
            std::cerr << "storyc: --choices takes numbers like 2,1,1\n";
            return 1;
        }
    }
    std::vector<int> replay;  // the choices to take again after going back
    for (;;) {
        LoadResult r = ArticyDatabase::LoadFromFile(options.story);
        if (!r) {
            std::cerr << r.error << "\n";
            return 1;
        }
        ArticyDatabase& db = *r.database;
        for (const std::string& p : db.GetPackagesNames()) db.LoadPackage(p);
        if (!options.language.empty() && !db.GetLocalization().SetLanguage(options.language)) {
            std::cerr << "storyc: the story has no language '" << options.language << "'\n";
            return 1;
        }
        ArticyGlobalVariables& vars = db.GetGlobalVariables();
        PlayOptions named = options;
        if (!options.name.empty() && vars.Store().Find("player.name")) vars.SetByFullName("player.name", Value(options.name));
        if (named.name.empty()) {
            // The name shown for the player tag comes from the option, else from the story's
            // variable, else it is "Robin"; `named` carries it, as `options` is const.
            const auto own = vars.Store().GetByFullName("player.name");
            named.name = own && own->IsString() && !own->AsString().empty() ? own->AsString() : "Robin";
        }
        for (const std::string& s : options.settings) {
            const std::size_t eq = s.find('=');
            const std::string full = s.substr(0, eq);
            const auto current = vars.Store().GetByFullName(full);
            const auto value = current && eq != std::string::npos ? ParseValue(*current, s.substr(eq + 1)) : std::nullopt;
            if (!current || !value) {
                std::cerr << "storyc: --set " << s << ": " << (current ? "not a value of its type" : "no such variable")
                          << " (ns.var=value)\n";
                return 1;
            }
            vars.SetByFullName(full, *value);
        }
        Session session(db, setup, named);
        session.queuedTaken = replay;
        session.quietChoices = replay.size();
        // The queued choices belong to the first round; after going back, `replay` already holds
        // those that were taken.
        const Outcome outcome = session.Run(replay.empty() ? queued : std::vector<int>{});
        if (outcome == Outcome::Back) {
            replay.assign(session.taken.begin(), session.taken.end() - 1);
            // Needed when the very first choice was undone: `replay` is then empty, and the call
            // to Run would hand the queued choices to the next session again.
            queued.clear();
            std::cout << "(back one choice)\n";
            continue;
        }
        return outcome == Outcome::Error ? 1 : 0;
    }
}

}  // namespace storyc
