/*
 * Fits a loaded save to the current story in one pass: names are renamed first, then chat-log
 * entries whose object is gone are dropped, then the saved position is moved if it is gone too,
 * and last one line is logged. Each stage relies on the one before. The position is compared with
 * entry names after both were renamed, and its replacement is picked from logs already pruned. The
 * stages share the save, edited in place, and the result that the caller receives.
 */
#include "game/persistence/SaveMigration.h"

#include "dialogue/Database.h"
#include "engine/Log.h"

#include <algorithm>

namespace game {
namespace {

// Meant for one Run: the counts and positionWasShown only build up and are not reset. It holds
// references, so the save and the database must outlive it.
class Migrator {
public:
    Migrator(EntireSaveStructureNSS& s, const dialogue::ArticyDatabase& db) : save(s), database(db) {}

    SaveMigration Run() {
        Rename(save.LastPositionInFlow);
        Rename(save.CurrentChapter);
        for (std::string& p : save.LoadedChapters) Rename(p);
        if (save.FlowsAlreadySeen)
            for (std::string& f : *save.FlowsAlreadySeen) Rename(f);
        if (save.PaidChoicesTechNames)
            for (std::string& c : *save.PaidChoicesTechNames) Rename(c);
        RenameKeys(save.CurrentConversationsInfo.CurrentArticyGlobalVariables);
        if (save.ChaptersArray) {
            for (ChapterSavedInfo& chapter : *save.ChaptersArray) {
                Rename(chapter.ChapterTechName);
                RenameKeys(chapter.ChapterArticyGlobalVariables);
            }
        }
        for (auto& [conversant, thread] : save.CurrentConversationsInfo.Conversations) {
            if (!thread.ChatLog) continue;
            for (DialogueEntryLogged& e : *thread.ChatLog) {
                Rename(e.EntryTechName);
                // The saved position was renamed above and this entry just now, so both sides
                // carry current names. The test has to come before the erase below, which may
                // remove the very entry that proves the position was shown.
                positionWasShown = positionWasShown || e.EntryTechName == save.LastPositionInFlow.value_or("");
            }
            const auto before = thread.ChatLog->size();
            // Erases in the shared list itself, so other holders of this ChatLog see the shorter
            // log too.
            std::erase_if(*thread.ChatLog, [&](const DialogueEntryLogged& e) { return !Exists(e.EntryTechName); });
            result.droppedEntries += static_cast<int>(before - thread.ChatLog->size());
        }
        MovePositionIfGone();
        Summarise();
        return result;
    }

private:
    // One line for QA: what the save kept and lost, and where the game goes on.
    void Summarise() const {
        int kept = 0, threads = 0;
        for (const auto& [conversant, thread] : save.CurrentConversationsInfo.Conversations) {
            if (!thread.ChatLog || thread.ChatLog->empty()) continue;
            kept += static_cast<int>(thread.ChatLog->size());
            ++threads;
        }
        const std::string position = save.LastPositionInFlow.value_or("");
        std::string resume;
        // An empty movedFrom means the position was not moved; an empty movedTo beside a filled
        // movedFrom means no replacement was found. The order of these tests matters, since the
        // last two branches take movedTo as filled.
        if (result.movedFrom.empty())
            resume = position.empty() ? "it has no saved position" : "it resumes where it was, at '" + position + "'";
        else if (result.movedTo.empty())
            resume = "its position '" + result.movedFrom + "' is gone and nothing is left to resume at (a new game starts)";
        else if (save.CurrentChapter && result.movedTo == *save.CurrentChapter)
            resume = "its position '" + result.movedFrom + "' is gone: it resumes at the start of chapter '" +
                     result.movedTo + "'";
        else
            resume = "its position '" + result.movedFrom + "' is gone: it resumes at '" + result.movedTo +
                     "', the latest saved line still in the story";
        if (!result.Changed()) {
            engine::Log::Info("[Save] The save fits the story: {0} chat-log entries kept in {1} threads; {2}.", kept,
                              threads, resume);
            return;
        }
        engine::Log::Warning(
            "[Save] The story changed since this save: {0} chat-log entries kept in {1} threads, {2} dropped (their "
            "lines are gone from the story), {3} {4} followed to the new {4}; {5}.",
            kept, threads, result.droppedEntries, result.renamed, result.renamed == 1 ? "name" : "names", resume);
    }

    bool Exists(const std::string& name) const { return database.FindObject(name) != nullptr; }

    // Counts occurrences, not distinct names: one renamed name found in two chat-log entries and
    // one seen flow adds 3.
    void Rename(std::string& name) {
        const std::string_view now = database.CurrentName(name);
        if (now == name) return;
        name = std::string(now);
        ++result.renamed;
    }
    void Rename(NullableText& name) {
        if (name) Rename(*name);
    }
    // Keys can't be edited in place, because the map's index would still hold the old ones, so a
    // new map is built in the same order. If two keys end up with one name, the first keeps its
    // place and the later value wins. The first loop spares the rebuild when no key changed.
    void RenameKeys(VariableSnapshot& snapshot) {
        bool any = false;
        for (const auto& [name, value] : snapshot) any = any || database.CurrentName(name) != name;
        if (!any) return;
        VariableSnapshot renamed;
        for (const auto& [name, value] : snapshot) {
            std::string key = name;
            Rename(key);
            renamed.Set(std::move(key), value);
        }
        snapshot = std::move(renamed);
    }

    void MovePositionIfGone() {
        if (!save.LastPositionInFlow || save.LastPositionInFlow->empty() || Exists(*save.LastPositionInFlow)) return;
        // Only a line the threads showed went with the update; a position naming nothing the save
        // ever showed is a damaged save, for the restore's own fallback (a new game).
        if (!positionWasShown) return;
        result.movedFrom = *save.LastPositionInFlow;
        auto& threads = save.CurrentConversationsInfo.Conversations;
        // The latest remaining entry of the thread that was receiving messages, else of any thread.
        if (save.CurrentConversationsInfo.LastConversant)
            if (const ConversationStructure* t = threads.Find(*save.CurrentConversationsInfo.LastConversant);
                t && t->ChatLog && !t->ChatLog->empty())
                result.movedTo = t->ChatLog->back().EntryTechName;
        // There is no break, so the last non-empty thread in map order wins: with two entries in
        // A, one in B and none in C, the position becomes B's entry.
        if (result.movedTo.empty()) {
            for (const auto& [conversant, thread] : threads)
                if (thread.ChatLog && !thread.ChatLog->empty()) result.movedTo = thread.ChatLog->back().EntryTechName;
        }
        // Else the start of the saved chapter.
        if (result.movedTo.empty() && save.CurrentChapter && Exists(*save.CurrentChapter))
            result.movedTo = *save.CurrentChapter;
        // With no replacement the old name stays in the save, and movedTo stays empty to tell the
        // caller so.
        if (!result.movedTo.empty()) save.LastPositionInFlow = result.movedTo;
        // Resuming elsewhere: the instructions done after the old position are not those after the new.
        save.InstructionsDoneAfterPosition.clear();
        // Left true, it would make the restore skip the instructions that follow the new position.
        save.FlowWentOnFromPosition = false;
    }

    EntireSaveStructureNSS& save;
    const dialogue::ArticyDatabase& database;
    SaveMigration result;
    bool positionWasShown = false;  // the saved position is one of the threads' entries
};

}  // namespace

SaveMigration MigrateSaveToStory(EntireSaveStructureNSS& save, const dialogue::ArticyDatabase& database) {
    return Migrator(save, database).Run();
}

}  // namespace game
