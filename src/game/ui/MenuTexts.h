// MenuTexts: the words of the side menu, the shop and the reward celebration, as localisation keys of
// the story with their English texts (see UiTexts.h: a story without a key shows the English text).
#pragma once

#include "game/ui/UiTexts.h"

namespace game::ui {

inline constexpr UiTextKey kMenuTitle{"UiMenuTitle", "<b>Zodirid</b>"};
inline constexpr UiTextKey kMenuBalance{"UiMenuBalance", "Your gold kisses"};
inline constexpr UiTextKey kMenuGetMore{"UiMenuGetMore", "<b>Get more</b>"};
inline constexpr UiTextKey kMenuFreeKisses{"UiMenuFreeKisses", "Free gold kisses"};
inline constexpr UiTextKey kVideoReady{"UiVideoReady", "Watch a short video"};
inline constexpr UiTextKey kVideoNotReady{"UiVideoNotReady", "No video available yet"};
inline constexpr UiTextKey kSoon{"UiSoon", "Soon"};
// {0} the entry's title.
inline constexpr UiTextKey kComingSoon{"UiComingSoon", "{0} is coming soon"};
// The entries, in LeftMenu::Entry order: title, then caption.
inline constexpr UiTextKey kEntryTitles[5] = {{"UiMenuJournal", "Journal"},
                                              {"UiMenuGallery", "Gallery"},
                                              {"UiMenuSettings", "Settings"},
                                              {"UiMenuCloudSave", "Cloud save"},
                                              {"UiMenuShop", "Shop"}};
inline constexpr UiTextKey kEntryCaptions[5] = {{"UiMenuJournalCaption", "Replay any chapter"},
                                                {"UiMenuGalleryCaption", "Photos from the story"},
                                                {"UiMenuSettingsCaption", "Sound, language, privacy"},
                                                {"UiMenuCloudSaveCaption", "Keep your story safe"},
                                                {"UiMenuShopCaption", "Gold kisses"}};
inline constexpr UiTextKey kShopTitle{"UiShopTitle", "<b>Shop</b>"};
// {0} the price of skipping a wait, with the currency's sprite.
inline constexpr UiTextKey kShopIntro{"UiShopIntro",
                                      "Gold kisses unlock <b>premium replies</b> and skip the wait before a chapter.\n"
                                      "Skipping a wait: <b>{0}</b>"};
inline constexpr UiTextKey kShopFreeTitle{"UiShopFreeTitle", "<b>Free gold kisses</b>"};
inline constexpr UiTextKey kShopWatchVideo{"UiShopWatchVideo", "Watch a video"};
inline constexpr UiTextKey kShopSpecialOffer{"UiShopSpecialOffer", "Special offer"};
inline constexpr UiTextKey kShopEarn{"UiShopEarn",
                                     "The story gives gold kisses too: keep playing, some chapters end with a gift."};
inline constexpr UiTextKey kRewardTitle{"UiRewardTitle", "<b>You got a gift!</b>"};
inline constexpr UiTextKey kRewardCaption{"UiRewardCaption", "gold kisses"};

}  // namespace game::ui
