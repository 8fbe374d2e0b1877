// Saves off the frame: captures that share what did not change, and the coalescing worker thread.
#include "game/persistence/SaveWorker.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "game/persistence/SaveBson.h"

namespace game {

// ---- captures ------------------------------------------------------------------------------------------

template <class T>
std::shared_ptr<std::vector<T>> SaveCapturer::Freeze(const std::shared_ptr<std::vector<T>>& live,
                                                     std::vector<Mirror<T>>& mirrors) {
    if (!live) return nullptr;
    Mirror<T>* kept = nullptr;
    for (auto it = mirrors.begin(); it != mirrors.end();) {
        if (it->live.expired()) {
            it = mirrors.erase(it);
            continue;
        }
        if (!kept && it->live.lock() == live) kept = &*it;
        ++it;
    }
    const std::vector<T>& now = *live;
    if (!kept) {
        mirrors.push_back({live, std::make_shared<std::vector<T>>(now)});
        return mirrors.back().frozen;
    }
    std::vector<T>& frozen = *kept->frozen;
    // Logged items never change and these lists only grow (a list that is emptied is a new list; a
    // loaded save changed in place calls Forget): the mirror still leads the list when the list is
    // at least as long and ends the mirrored part with the same item.
    const bool continues = frozen.size() <= now.size() && (frozen.empty() || frozen.back() == now[frozen.size() - 1]);
    if (!continues) {
        kept->frozen = std::make_shared<std::vector<T>>(now);
        return kept->frozen;
    }
    if (frozen.size() == now.size()) return kept->frozen;
    // The mirror may grow in place only when no capture the worker may still read holds it: then
    // this is the one owner left, and the fence orders the worker's last reads before the writes.
    if (kept->frozen.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        frozen.insert(frozen.end(), now.begin() + static_cast<std::ptrdiff_t>(frozen.size()), now.end());
    } else {
        auto copy = std::make_shared<std::vector<T>>();
        copy->reserve(now.size() + now.size() / 4);
        copy->assign(frozen.begin(), frozen.end());
        copy->insert(copy->end(), now.begin() + static_cast<std::ptrdiff_t>(frozen.size()), now.end());
        kept->frozen = std::move(copy);
    }
    return kept->frozen;
}

std::shared_ptr<const SaveCapture> SaveCapturer::Capture(const EntireSaveStructureNSS& record,
                                                         const std::string& path) {
    auto capture = std::make_shared<SaveCapture>();
    capture->path = path;
    EntireSaveStructureNSS& out = capture->record;
    // Field by field where a plain copy would share or copy too much; the rest is small.
    out.LastPositionInFlow = record.LastPositionInFlow;
    out.CurrentChapter = record.CurrentChapter;
    out.LoadedChapters = record.LoadedChapters;
    out.LocLanguage = record.LocLanguage;
    out.HasAlreadyRated = record.HasAlreadyRated;
    out.IsCurrentChapterFree = record.IsCurrentChapterFree;
    out.HasTimesTwoBonusReward = record.HasTimesTwoBonusReward;
    out.AuthFirebaseId = record.AuthFirebaseId;
    out.DateLastSaveUploadUTC = record.DateLastSaveUploadUTC;
    out.MuteSound = record.MuteSound;
    out.TotalGameTime = record.TotalGameTime;
    out.TotalAdsComplete = record.TotalAdsComplete;
    out.CurrentChapterNumber = record.CurrentChapterNumber;
    out.HighestChapterReachedNumber = record.HighestChapterReachedNumber;
    out.TimesJournalUsed = record.TimesJournalUsed;
    out.PlayerName = record.PlayerName;
    out.HardCurrency = record.HardCurrency;
    out.DateChapterReachedForTimer = record.DateChapterReachedForTimer;
    out.DateChapterUnlockUTC = record.DateChapterUnlockUTC;
    out.FlowsAlreadySeen = Freeze(record.FlowsAlreadySeen, textLists);
    out.ImagesUnlockedNames = Freeze(record.ImagesUnlockedNames, textLists);
    out.PaidChoicesTechNames = Freeze(record.PaidChoicesTechNames, textLists);
    if (record.ChaptersArray) {
        if (!chapters || *chapters != *record.ChaptersArray)
            chapters = std::make_shared<const std::vector<ChapterSavedInfo>>(*record.ChaptersArray);
        capture->chapters = chapters;
    }
    const CurrentConversationsInfo& cc = record.CurrentConversationsInfo;
    CurrentConversationsInfo& outCc = out.CurrentConversationsInfo;
    outCc.CurrentArticyGlobalVariables = cc.CurrentArticyGlobalVariables;
    outCc.CurrentStoryDate = cc.CurrentStoryDate;
    outCc.LastConversant = cc.LastConversant;
    outCc.LastConversationDisplayed = cc.LastConversationDisplayed;
    outCc.Conversations.reserve(cc.Conversations.size());
    for (const auto& [name, thread] : cc.Conversations) {
        ConversationStructure copy;
        copy.ChatLog = Freeze(thread.ChatLog, chatLogs);
        copy.MustBeSeen = thread.MustBeSeen;
        copy.NotificationNewMessagesNotSeen = thread.NotificationNewMessagesNotSeen;
        copy.ConversantButtonPosition = thread.ConversantButtonPosition;
        copy.ConversantButtonVisibility = thread.ConversantButtonVisibility;
        copy.CurrentProfilePictureIndex = thread.CurrentProfilePictureIndex;
        outCc.Conversations.Set(name, std::move(copy));
    }
    out.MiscValues = record.MiscValues;
    out.CloudAuthState = record.CloudAuthState;
    out.InstructionsDoneAfterPosition = record.InstructionsDoneAfterPosition;
    out.FlowWentOnFromPosition = record.FlowWentOnFromPosition;
    out.EndingsFound = Freeze(record.EndingsFound, textLists);
    out.EndingPending = record.EndingPending;
    out.StoryGiftsGiven = Freeze(record.StoryGiftsGiven, textLists);
    // Never changed in place: shared as it is.
    out.ChapterHistory = record.ChapterHistory;
    return capture;
}

void SaveCapturer::Forget() {
    chatLogs.clear();
    textLists.clear();
    chapters.reset();
}

std::optional<std::vector<uint8_t>> EncodeSaveCapture(const SaveCapture& capture, std::string* error) {
    std::vector<uint8_t> out;
    if (!EncodeSaveCaptureInto(capture, out, error)) return std::nullopt;
    return out;
}

bool EncodeSaveCaptureInto(const SaveCapture& capture, std::vector<uint8_t>& out, std::string* error) {
    return EncodeSaveBsonInto(capture.record, capture.chapters, out, error);
}

// ---- the worker ----------------------------------------------------------------------------------------

SaveWorker::SaveWorker(WriteFunction writeFunction) : write(std::move(writeFunction)) {}

SaveWorker::~SaveWorker() {
    Stop();
}

void SaveWorker::Submit(std::shared_ptr<const SaveCapture> capture) {
    std::shared_ptr<const SaveCapture> dropped;
    {
        std::lock_guard lock(mutex);
        ++counts.submitted;
        if (pending) {
            ++counts.coalesced;
            ++finished;  // the dropped one counts as done: a newer one carries its content
        }
        dropped = std::exchange(pending, std::move(capture));
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { Run(); });
        }
    }
    wake.notify_one();
    // `dropped` is released here, outside the lock.
}

void SaveWorker::SubmitEncode(std::shared_ptr<const SaveCapture> capture, EncodedFunction done) {
    {
        std::lock_guard lock(mutex);
        encodes.push_back({std::move(capture), std::move(done), counts.submitted});
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { Run(); });
        }
    }
    wake.notify_one();
}

void SaveWorker::Flush() {
    std::unique_lock lock(mutex);
    const uint64_t target = counts.submitted;
    done.wait(lock, [&] { return finished >= target || !thread.joinable(); });
}

void SaveWorker::Stop() {
    std::thread ending;
    {
        std::unique_lock lock(mutex);
        if (!thread.joinable()) return;
        const uint64_t target = counts.submitted;
        done.wait(lock, [&] { return finished >= target && encodes.empty() && !writing; });
        stopping = true;
        ending = std::move(thread);
    }
    wake.notify_one();
    ending.join();
}

SaveWorker::Counts SaveWorker::GetCounts() const {
    std::lock_guard lock(mutex);
    return counts;
}

void SaveWorker::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return pending || !encodes.empty() || stopping; });
        // An encode waits for the writes submitted before it only: a stream of newer saves does not hold it up.
        if (!encodes.empty() && (!pending || finished >= encodes.front().afterSubmitted)) {
            EncodeJob job = std::move(encodes.front());
            encodes.erase(encodes.begin());
            writing = true;
            lock.unlock();
            std::string error;
            auto bytes = EncodeSaveCapture(*job.capture, &error);
            job.capture.reset();  // as below: released before it counts as done
            job.done(std::move(bytes), std::move(error));
            job.done = nullptr;
            lock.lock();
            writing = false;
            done.notify_all();
            continue;
        }
        if (!pending) return;  // stopping with nothing left
        std::shared_ptr<const SaveCapture> capture = std::move(pending);
        pending.reset();
        writing = true;
        lock.unlock();
        write(*capture);
        // Release the capture before saying it is done, so that the main thread may grow the mirrors
        // it shares in place as soon as it sees the worker idle.
        capture.reset();
        lock.lock();
        writing = false;
        ++counts.written;
        ++finished;
        done.notify_all();
    }
}

}  // namespace game
