// The photos' screens, built in code as a scene editor would: the photo a bubble carries, the gallery
// (chapter sections of photos and locked placeholders, opened by MediaContentManager::OpenGallery)
// and the full-screen picture viewer (wheel or double-tap zoom, drag when zoomed, back or Escape to
// close), on a canvas above the main screen. The gallery is the hub's galleryScreen, which the left
// menu's entry opens; both panels join the navigation stack when they show.
//
//     app::BuildGalleryScreens(scene);   // after BuildMainScreen, before the scene is activated
#pragma once

namespace app {

struct GameScene;

void BuildGalleryScreens(GameScene& scene);

}  // namespace app
