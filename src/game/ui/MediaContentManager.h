// MediaContentManager, PhotoContainer and FullscreenImages: the story's photos. A message with a
// photo (the fragment's media-content feature) shows it in its bubble, at most 640 on its longer
// side; the first time a photo shows it is unlocked into the gallery (`imagesUnlockedNames`, the
// save's own list) and the photo-count achievements are checked. The gallery screen lists the
// catalogue's gallery pictures by chapter, with a locked placeholder for each picture (or tag group
// of alternatives) not seen yet. Any picture opens in the full-screen viewer.
//
// Photo names are plain names ("lake_photo": letters, digits, '_' and '-'); anything else is
// refused with a warning. A catalogue picture whose file is missing shows the "photos/missing"
// placeholder (one warning per name) and unlocks nothing; a name the catalogue does not know shows
// nothing.
//
// Scene: the templates are names in the screen's template pool; `categoriesContainer` is the
// gallery's column of chapter sections; the viewer and gallery panels are set by the builder.
// Main thread only.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "game/chapters/ImageElement.h"
#include "game/persistence/SaveRecords.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace game {

class PanelTweener;

class PhotoContainer : public engine::Behaviour {
public:
    engine::Image* image = nullptr;
    // A different picture for the full-screen view (empty: the one shown).
    std::string differentFSSprite;

    // Bound to the picture's click.
    void GoFullScreen();
};

class FullscreenImages : public engine::Behaviour {
public:
    engine::Image* image = nullptr;
    PanelTweener* panel = nullptr;
    // The zoomed and dragged picture's node (the image's) and its zoom limits.
    static constexpr float minZoom = 1.0f;
    static constexpr float maxZoom = 4.0f;
    float zoom = 1.0f;

    // Opens the viewer on that sprite; an empty name logs
    // "Can't init fullscreen image because sprite received is null!" and does nothing.
    void InitFullscreen(const std::string& sprite);
    void Close();
    bool IsOpen() const;
    // Zooms by `factor` about a point of the picture's frame (reference units from its centre).
    void ZoomBy(float factor, engine::Vec2 about = {0, 0});
    // Moves the zoomed picture by `delta` reference units (kept so the picture still covers the centre).
    void Pan(engine::Vec2 delta);
    void ResetZoom();

private:
    void ClampPan();
};

class MediaContentManager : public engine::Behaviour {
public:
    static constexpr float maxDimension = 640.0f;
    static constexpr const char* kMissingPhotoSprite = "photos/missing";

    std::string prefabPhoto, prefabPhotoCategory, prefabPhotoGallery, prefabPhotoLocked;
    std::vector<engine::Node*> instantiatedPhotos;
    engine::Node* categoriesContainer = nullptr;
    // Shared with the save record's ImagesUnlockedNames.
    SharedTextList imagesUnlockedNames = NewTextList();
    std::vector<engine::Node*> instantiatedGalleryPhotos, instantiatedGalleryLockedPhotos, instantiatedGalleryCategories;

    // Scene wiring: the template pool, the gallery's panel, the viewer.
    std::function<engine::Node*(const std::string& templateName)> spawn;
    std::function<void(engine::Node* element)> despawn;
    PanelTweener* galleryPanel = nullptr;
    FullscreenImages* fullscreenImages = nullptr;

    // Fired once per picture, when it is unlocked (QA transcript).
    engine::Event<const std::string&> onPhotoUnlocked;

    // A plain picture name: letters, digits, '_' and '-', at most 64 bytes.
    static bool IsValidPictureName(std::string_view name);
    // The sprite of a picture name ("lake_photo" -> "photos/lake_photo").
    static std::string SpritePath(std::string_view pictureName);

    // Called by a bubble while it is initialised: attaches the photo under `parent`.
    void PhotoToSpawn(const std::string& pictureName, engine::Node* parent);
    // Returns the photos attached under `parent` to the pool (a pooled bubble is re-initialised).
    void DetachPhotosFrom(engine::Node* parent);
    void CleanAllPhotosAttached();
    // Builds the gallery (bound to the gallery panel's opening).
    void InitGalleryElements();
    // The gallery's public opening (QA; the left menu opens the hub's galleryScreen panel).
    void OpenGallery();
    void CloseGallery();
    bool IsGalleryOpen() const;

    // The catalogue element of that picture whose sprite exists, or null (catalogue order).
    const ImageElement* GetSpriteByName(const std::string& name) const;
    void CheckIfNewImageForGallery(const std::string& picName);
    void CheckPhotosNumberAchievement();
    // The photo moments of the catalogue (pictures in the gallery, alternatives sharing a tag once).
    size_t CataloguePhotoCount() const;
    // The bubble size of a w x h picture: longer side 640, aspect kept; {0,0} when either is 0.
    static engine::Vec2 GetPrefabImageInBubble(engine::Vec2 dimensions);
    // The gallery picture's size in a cw x ch cell: one side fills the cell, aspect kept.
    static engine::Vec2 GalleryPictureSize(engine::Vec2 picture, engine::Vec2 cell);
    void SpawnPhotoElements(const std::vector<ImageElement>& elements, engine::Node* parent);
    void ClearGalleryElements();

private:
    // The catalogue (the chapters manager's), in order: the opening first.
    std::vector<const std::vector<ImageElement>*> Catalogue() const;
    void SpawnSection(const std::vector<ImageElement>& elements, const std::string& titleKey, bool setTitle);
    std::vector<std::string> warnedMissing;
};

}  // namespace game
