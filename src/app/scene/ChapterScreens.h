// The chapter screens built in code: the interlude page (full screen over the conversations, with the
// chapter's title and subtitle, a countdown and the free / paying / offline groups, each with a
// hold-to-confirm button), the "connect to the internet" notice, the loading panel, and the chapter
// journal (reached chapters to replay, locked ones greyed, a confirmation popup before a replay).
//
//     app::BuildChapterScreens(scene);    // after BuildMainScreen, before the scene is activated
//
// Each screen has a canvas of its own, drawn above the main screen; the journal opens through
// ChaptersManager::OpenJournal (the left menu's entry) or the hub's `journalScreen` panel.
#pragma once

namespace app {

struct GameScene;

void BuildChapterScreens(GameScene& scene);

}  // namespace app
