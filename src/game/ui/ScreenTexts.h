// ScreenTexts: the words of the interlude page, the journal, the gallery, the cloud-save screens,
// the Zodirid's pages, the saved-game problem panel and the house ads, as localisation keys of the
// story with their English texts (see UiTexts.h: a story without a key shows the English text).
// The French texts are in content/story/interface_fr.loc; AllInterfaceTexts() lists every key of
// the interface (for the test that each one has its French text).
#pragma once

#include "game/ui/UiTexts.h"

#include <vector>

namespace game::ui {

// ---- the interlude page and the journal ----
inline constexpr UiTextKey kInterludeReady{"UiInterludeReady", "The next chapter is ready."};
inline constexpr UiTextKey kInterludeHoldToStart{"UiInterludeHoldToStart", "Hold to start the chapter"};
inline constexpr UiTextKey kInterludeTapToStart{"UiInterludeTapToStart", "Tap twice to start the chapter"};
inline constexpr UiTextKey kInterludeOpensAtMidnight{"UiInterludeOpensAtMidnight", "The next chapter opens at midnight."};
// {0} hours, {1} minutes (two digits) / {0} minutes, {1} seconds (two digits each).
inline constexpr UiTextKey kInterludeOpensInHours{"UiInterludeOpensInHours", "Opens in {0} h {1} min"};
inline constexpr UiTextKey kInterludeOpensInMinutes{"UiInterludeOpensInMinutes", "Opens in {0}:{1}"};
inline constexpr UiTextKey kInterludeHoldToOpen{"UiInterludeHoldToOpen", "Hold to open it now"};
inline constexpr UiTextKey kInterludeTapToOpen{"UiInterludeTapToOpen", "Tap twice to open it now"};
inline constexpr UiTextKey kInterludeOffline{"UiInterludeOffline",
                                             "No connection: the wait can't be checked right now. Retrying\u2026"};
inline constexpr UiTextKey kConnectToCheckTime{"UiConnectToCheckTime", "Connect to the internet to check the time"};
inline constexpr UiTextKey kJournalTitle{"UiJournalTitle", "<b>Journal</b>"};
inline constexpr UiTextKey kJournalReplayQuestion{"UiJournalReplayQuestion",
                                                  "What you did after it is forgotten."};
inline constexpr UiTextKey kJournalReplay{"UiJournalReplay", "Replay"};
// {0} the chapter's title.
inline constexpr UiTextKey kJournalReplayChapter{"UiJournalReplayChapter", "Replay \u201c{0}\u201d?"};
inline constexpr UiTextKey kCancel{"UiCancel", "Cancel"};

// ---- the shop, opened by a price the balance does not cover ----
// {0} the gold kisses missing.
inline constexpr UiTextKey kShopNeedMore{"UiShopNeedMore", "You need {0} more gold kisses"};

// ---- earlier chapters in a thread ----
// {0} the chapter's number, {1} its title.
inline constexpr UiTextKey kHistoryChapter{"UiHistoryChapter", "Chapter {0} \u00b7 {1}"};

// ---- the ending screen and the journal's endings ----
inline constexpr UiTextKey kEndingTheEnd{"UiEndingTheEnd", "The end"};
// {0} endings found, {1} endings in all.
inline constexpr UiTextKey kEndingFoundCount{"UiEndingFoundCount", "{0} of {1} endings found"};
// {0} the chapter's title.
inline constexpr UiTextKey kEndingTryAnother{"UiEndingTryAnother", "Try another ending: {0}"};
inline constexpr UiTextKey kEndingAllFound{"UiEndingAllFound", "Every ending found. Replay: {0}"};
inline constexpr UiTextKey kEndingKeepReading{"UiEndingKeepReading", "Back to the messages"};
inline constexpr UiTextKey kEndingCredits{"UiEndingCredits",
                                          "<b>Zodirid</b>\nStory, pictures, sounds and code by the Zodirid studio\nThank you for playing"};
inline constexpr UiTextKey kEndingsFoundInJournal{"UiEndingsFoundInJournal", "<b>Endings found: {0} of {1}</b>"};
inline constexpr UiTextKey kEndingNotFound{"UiEndingNotFound", "\u2022 ???"};

// ---- the gallery ----
inline constexpr UiTextKey kGalleryTitle{"UiGalleryTitle", "<b>Gallery</b>"};
// {0} photos seen, {1} photos in all.
inline constexpr UiTextKey kGalleryCount{"UiGalleryCount", "{0} of {1} photos"};
inline constexpr UiTextKey kGalleryNotSeen{"UiGalleryNotSeen", "Not seen yet"};
// An outside page ("Rate the game", support...) that cannot open.
inline constexpr UiTextKey kPageNoBrowser{"UiPageNoBrowser", "No web browser was found to open the page."};
inline constexpr UiTextKey kPageNotAvailable{"UiPageNotAvailable", "This page is not available yet."};
// The viewer's hint, for a mouse and for a touch screen.
inline constexpr UiTextKey kGalleryViewerHint{"UiGalleryViewerHint", "Scroll or double-click to zoom, drag to look around"};
inline constexpr UiTextKey kGalleryViewerHintTouch{"UiGalleryViewerHintTouch", "Pinch or double-tap to zoom, drag to look around"};

// ---- the Zodirid's popups and pages, the name page ----
inline constexpr UiTextKey kHoldToContinue{"UiHoldToContinue", "Hold to continue"};
inline constexpr UiTextKey kHoldAnAnswer{"UiHoldAnAnswer", "Hold an answer to send it"};
inline constexpr UiTextKey kYourName{"UiYourName", "Your name"};
inline constexpr UiTextKey kHoldToConfirm{"UiHoldToConfirm", "Hold to confirm"};
// The same three with "send with a tap" on.
inline constexpr UiTextKey kTapToContinue{"UiTapToContinue", "Tap twice to continue"};
inline constexpr UiTextKey kTapAnAnswer{"UiTapAnAnswer", "Tap an answer twice to send it"};
inline constexpr UiTextKey kTapToConfirm{"UiTapToConfirm", "Tap twice to confirm"};

// ---- the cloud-save screen, the save choice, the sign-in sheet and the WebDAV form ----
inline constexpr UiTextKey kCloudTitle{"UiCloudTitle", "<b>Cloud save</b>"};
inline constexpr UiTextKey kCloudWhy{"UiCloudWhy",
                                     "Sign in to keep your story in the cloud and go on with it on another device."};
inline constexpr UiTextKey kCloudSignInAccount{"UiCloudSignInAccount", "Sign in with an account"};
inline constexpr UiTextKey kCloudSignInWebDav{"UiCloudSignInWebDav", "Sign in with WebDAV"};
inline constexpr UiTextKey kCloudSignOut{"UiCloudSignOut", "Sign out"};
inline constexpr UiTextKey kCloudDeleteAccount{"UiCloudDeleteAccount", "Delete account"};
inline constexpr UiTextKey kCloudThisDevice{"UiCloudThisDevice", "<b>This device</b>"};
inline constexpr UiTextKey kCloudInTheCloud{"UiCloudInTheCloud", "<b>In the cloud</b>"};
inline constexpr UiTextKey kCloudContinueFromCloud{"UiCloudContinueFromCloud", "Continue from the cloud save"};
inline constexpr UiTextKey kCloudRowName{"UiCloudRowName", "Name"};
inline constexpr UiTextKey kCloudRowChapter{"UiCloudRowChapter", "Chapter"};
inline constexpr UiTextKey kCloudRowPhotos{"UiCloudRowPhotos", "Photos"};
inline constexpr UiTextKey kCloudRowKisses{"UiCloudRowKisses", "Gold kisses"};
inline constexpr UiTextKey kCloudTwoSaves{"UiCloudTwoSaves", "<b>Two saves</b>"};
inline constexpr UiTextKey kCloudTwoSavesText{"UiCloudTwoSavesText",
                                              "This device and the cloud each have a save. Which one do you want to play?"};
inline constexpr UiTextKey kCloudKeepLocal{"UiCloudKeepLocal", "Keep this device's"};
inline constexpr UiTextKey kCloudPlayCloud{"UiCloudPlayCloud", "Play the cloud save"};
inline constexpr UiTextKey kCloudDeleteQuestion{"UiCloudDeleteQuestion", "<b>Delete the account?</b>"};
inline constexpr UiTextKey kCloudDeleteText{
    "UiCloudDeleteText", "The account and its save in the cloud are deleted for good. The save on this device stays."};
inline constexpr UiTextKey kCloudDelete{"UiCloudDelete", "Delete"};
inline constexpr UiTextKey kCloudSignIn{"UiCloudSignIn", "Sign in"};
inline constexpr UiTextKey kCloudSignInTitle{"UiCloudSignInTitle", "<b>Sign in</b>"};
inline constexpr UiTextKey kCloudPickAccount{"UiCloudPickAccount", "Pick your account, or make one with your name."};
inline constexpr UiTextKey kCloudMakeAccount{"UiCloudMakeAccount", "Make account"};
inline constexpr UiTextKey kCloudNameNeeded{"UiCloudNameNeeded", "Type a name with letters or digits."};
inline constexpr UiTextKey kCloudAccountNotMade{"UiCloudAccountNotMade", "The account could not be made."};
inline constexpr UiTextKey kWebDavTitle{"UiWebDavTitle", "<b>Your WebDAV server</b>"};
inline constexpr UiTextKey kWebDavText{"UiWebDavText",
                                       "The save goes into a folder of your own server (Nextcloud: "
                                       "https://<server>/remote.php/dav/files/<user>/Zodirid/). Use an app password."};
inline constexpr UiTextKey kWebDavUrl{"UiWebDavUrl", "https://\u2026"};
inline constexpr UiTextKey kWebDavUser{"UiWebDavUser", "User"};
inline constexpr UiTextKey kWebDavPassword{"UiWebDavPassword", "App password (empty: the one kept)"};
inline constexpr UiTextKey kWebDavNeedsHttps{"UiWebDavNeedsHttps", "The address must start with https://"};
inline constexpr UiTextKey kWebDavFillIn{"UiWebDavFillIn", "Fill in the user and the password."};
inline constexpr UiTextKey kWebDavNotKept{"UiWebDavNotKept", "The account could not be kept on this device."};
inline constexpr UiTextKey kWebDavChecking{"UiWebDavChecking", "Checking the server\u2026"};
inline constexpr UiTextKey kWebDavRefused{"UiWebDavRefused", "Wrong user or password: the server refused them."};
inline constexpr UiTextKey kWebDavUnreachable{"UiWebDavUnreachable",
                                              "The server can't be reached or did not answer in time."};
inline constexpr UiTextKey kWebDavNotAFolder{"UiWebDavNotAFolder", "This address is not a WebDAV folder."};
inline constexpr UiTextKey kWebDavCertificate{"UiWebDavCertificate",
                                              "The secure connection failed: the server's certificate is not trusted."};
inline constexpr UiTextKey kWebDavFailed{"UiWebDavFailed", "The sign-in failed. Try again."};

// ---- the saved-game problem panel ----
inline constexpr UiTextKey kSaveUnreadable{"UiSaveUnreadable", "Your saved game could not be read."};
inline constexpr UiTextKey kSaveRecovered{"UiSaveRecovered",
                                          "Part of your saved game was damaged. What could be read has been restored."};
inline constexpr UiTextKey kSaveKeptAside{"UiSaveKeptAside", "It has been kept aside, untouched."};
inline constexpr UiTextKey kSaveFileKeptAside{"UiSaveFileKeptAside", "The file has been kept aside, untouched."};
inline constexpr UiTextKey kSaveNotMoved{"UiSaveNotMoved",
                                         "It could not be moved aside, so the game will not save this time."};
inline constexpr UiTextKey kSaveDiskFailed{
    "UiSaveDiskFailed", "The device's storage failed while it was read. Both save files are left as they are, and the game "
                        "will not save this time."};
inline constexpr UiTextKey kSaveStartOrQuit{"UiSaveStartOrQuit", "Start a new game, or quit and try again later."};
inline constexpr UiTextKey kSaveStartAnew{"UiSaveStartAnew", "Start anew"};
inline constexpr UiTextKey kSaveContinue{"UiSaveContinue", "Continue"};
inline constexpr UiTextKey kSaveQuit{"UiSaveQuit", "Quit"};

// ---- the writer's live preview (--watch-story) ----
inline constexpr UiTextKey kStoryReloadedNone{"UiStoryReloadedNone", "Story reloaded \u00b7 no line changed"};
inline constexpr UiTextKey kStoryReloadedOne{"UiStoryReloadedOne", "Story reloaded \u00b7 1 line changed"};
inline constexpr UiTextKey kStoryReloadedMany{"UiStoryReloadedMany", "Story reloaded \u00b7 {0} lines changed"};
inline constexpr UiTextKey kStoryRefused{"UiStoryRefused", "The rebuilt story does not read: see the log"};

// ---- the house ads ----
inline constexpr UiTextKey kAdRewardEarned{"UiAdRewardEarned", "Reward earned"};
// {0} seconds left.
inline constexpr UiTextKey kAdRewardIn{"UiAdRewardIn", "Reward in {0} s"};
inline constexpr UiTextKey kAdLabel{"UiAdLabel", "Ad"};
inline constexpr UiTextKey kAdCloseIn{"UiAdCloseIn", "Ad \u00b7 close in {0} s"};
// {0} the reward in gold kisses.
inline constexpr UiTextKey kAdCloseToCollect{"UiAdCloseToCollect", "Close to collect {0} <sprite name=gold_kisses>"};
inline constexpr UiTextKey kAdWatchToTheEnd{"UiAdWatchToTheEnd", "Watch to the end for {0} <sprite name=gold_kisses>"};
inline constexpr UiTextKey kAdSkip{"UiAdSkip", "Skip"};
inline constexpr UiTextKey kAdClose{"UiAdClose", "Close  X"};

// Every key of the interface's own words (UiTexts.h, MenuTexts.h and this file).
std::vector<UiTextKey> AllInterfaceTexts();

}  // namespace game::ui
