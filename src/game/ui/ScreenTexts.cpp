// ScreenTexts; see ScreenTexts.h.
#include "game/ui/ScreenTexts.h"

#include "game/ui/MenuTexts.h"

namespace game::ui {

// Builds a new list on each call, roughly grouped by screen. Nothing registers a key by itself: a
// constant added to one of the headers is absent here, and from whatever walks the list, until it
// gets its own entry. Entries are copies and duplicates are not filtered out, so a key pushed
// twice is listed twice.
std::vector<UiTextKey> AllInterfaceTexts() {
    std::vector<UiTextKey> all;
    all.push_back(kMessagesTitle);
    // The braces copy these constants into a temporary list that lives until the loop ends.
    for (const UiTextKey& k : {kShopNeedMore, kHistoryChapter, kJournalReplayChapter, kEndingTheEnd, kEndingFoundCount, kEndingTryAnother, kEndingAllFound,
                               kEndingKeepReading, kEndingCredits, kEndingsFoundInJournal, kEndingNotFound})
        all.push_back(k);
    all.push_back(kTyping);
    all.push_back(kIsTyping);
    all.push_back(kOnline);
    all.push_back(kGroupChat);
    all.push_back(kPreviewYou);
    all.push_back(kPreviewSender);
    all.push_back(kReply);
    all.push_back(kHoldToSend);
    all.push_back(kTapToSend);
    all.push_back(kSkipWait);
    all.push_back(kMessagePlaceholder);
    all.push_back(kToday);
    all.push_back(kYesterday);
    all.push_back(kDate);
    all.push_back(kDateShort);
    // Weekdays and months are whole collections, so an element added to either is listed without a
    // change here, unlike the single constants around them.
    for (const UiTextKey& k : kWeekdays) all.push_back(k);
    for (const UiTextKey& k : kMonths) all.push_back(k);
    all.push_back(kMenuTitle);
    all.push_back(kMenuBalance);
    all.push_back(kMenuGetMore);
    all.push_back(kMenuFreeKisses);
    all.push_back(kVideoReady);
    all.push_back(kVideoNotReady);
    all.push_back(kSoon);
    all.push_back(kComingSoon);
    // Titles and captions are walked separately: all the titles come first, then all the captions,
    // not in pairs.
    for (const UiTextKey& k : kEntryTitles) all.push_back(k);
    for (const UiTextKey& k : kEntryCaptions) all.push_back(k);
    all.push_back(kShopTitle);
    all.push_back(kShopIntro);
    all.push_back(kShopFreeTitle);
    all.push_back(kShopWatchVideo);
    all.push_back(kShopSpecialOffer);
    all.push_back(kShopEarn);
    all.push_back(kRewardTitle);
    all.push_back(kRewardCaption);
    all.push_back(kInterludeReady);
    all.push_back(kInterludeHoldToStart);
    all.push_back(kInterludeTapToStart);
    all.push_back(kInterludeOpensAtMidnight);
    // The countdown has two forms with their own placeholders: 2 and 05 give "Opens in 2 h 05 min"
    // with this one, 04 and 09 give "Opens in 04:09" with the next.
    all.push_back(kInterludeOpensInHours);
    all.push_back(kInterludeOpensInMinutes);
    all.push_back(kInterludeHoldToOpen);
    all.push_back(kInterludeTapToOpen);
    all.push_back(kInterludeOffline);
    all.push_back(kConnectToCheckTime);
    all.push_back(kJournalTitle);
    all.push_back(kJournalReplayQuestion);
    all.push_back(kJournalReplay);
    all.push_back(kCancel);
    all.push_back(kGalleryTitle);
    all.push_back(kGalleryCount);
    all.push_back(kGalleryNotSeen);
    all.push_back(kGalleryViewerHint);
    all.push_back(kGalleryViewerHintTouch);
    all.push_back(kPageNoBrowser);
    all.push_back(kPageNotAvailable);
    all.push_back(kHoldToContinue);
    all.push_back(kHoldAnAnswer);
    all.push_back(kYourName);
    all.push_back(kHoldToConfirm);
    // The tap wordings of the three hold texts above. Both sets are listed whatever the player's
    // setting, because the list covers every wording that can be shown, not the one in use.
    all.push_back(kTapToContinue);
    all.push_back(kTapAnAnswer);
    all.push_back(kTapToConfirm);
    all.push_back(kCloudTitle);
    all.push_back(kCloudWhy);
    all.push_back(kCloudSignInAccount);
    all.push_back(kCloudSignInWebDav);
    all.push_back(kCloudSignOut);
    all.push_back(kCloudDeleteAccount);
    all.push_back(kCloudThisDevice);
    all.push_back(kCloudInTheCloud);
    all.push_back(kCloudContinueFromCloud);
    all.push_back(kCloudRowName);
    all.push_back(kCloudRowChapter);
    all.push_back(kCloudRowPhotos);
    all.push_back(kCloudRowKisses);
    all.push_back(kCloudTwoSaves);
    all.push_back(kCloudTwoSavesText);
    all.push_back(kCloudKeepLocal);
    all.push_back(kCloudPlayCloud);
    all.push_back(kCloudDeleteQuestion);
    all.push_back(kCloudDeleteText);
    all.push_back(kCloudDelete);
    all.push_back(kCloudSignIn);
    all.push_back(kCloudSignInTitle);
    all.push_back(kCloudPickAccount);
    all.push_back(kCloudMakeAccount);
    all.push_back(kCloudNameNeeded);
    all.push_back(kCloudAccountNotMade);
    all.push_back(kWebDavTitle);
    all.push_back(kWebDavText);
    all.push_back(kWebDavUrl);
    all.push_back(kWebDavUser);
    all.push_back(kWebDavPassword);
    all.push_back(kWebDavNeedsHttps);
    all.push_back(kWebDavFillIn);
    all.push_back(kWebDavNotKept);
    // This list holds addresses, unlike the other loops, hence the dereference: each key is copied
    // once, into the result. The constants have static storage, so the pointers stay valid.
    for (const UiTextKey* k : {&kWebDavChecking, &kWebDavRefused, &kWebDavUnreachable, &kWebDavNotAFolder,
                               &kWebDavCertificate, &kWebDavFailed})
        all.push_back(*k);
    all.push_back(kSaveUnreadable);
    all.push_back(kSaveRecovered);
    all.push_back(kSaveKeptAside);
    // A key of its own beside kSaveKeptAside: the English differs only in its subject, "The file"
    // instead of "It".
    all.push_back(kSaveFileKeptAside);
    all.push_back(kSaveNotMoved);
    all.push_back(kSaveDiskFailed);
    all.push_back(kSaveStartOrQuit);
    all.push_back(kSaveStartAnew);
    all.push_back(kSaveContinue);
    all.push_back(kSaveQuit);
    all.push_back(kAdRewardEarned);
    all.push_back(kAdRewardIn);
    all.push_back(kAdLabel);
    all.push_back(kAdCloseIn);
    all.push_back(kAdCloseToCollect);
    all.push_back(kAdWatchToTheEnd);
    all.push_back(kAdSkip);
    all.push_back(kAdClose);
    // The reload notice has a key each for no line, one line and several, and only the last has a
    // placeholder: 5 gives "Story reloaded · 5 lines changed".
    for (const UiTextKey& k : {kStoryReloadedNone, kStoryReloadedOne, kStoryReloadedMany, kStoryRefused})
        all.push_back(k);
    return all;
}

}  // namespace game::ui
