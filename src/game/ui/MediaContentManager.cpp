// MediaContentManager, PhotoContainer and FullscreenImages; see MediaContentManager.h.
//
// Sections: names and sizes, photos in bubbles, achievements, gallery, viewer.
#include "game/ui/MediaContentManager.h"

#include "dialogue/Database.h"
#include "dialogue/Objects.h"
#include "engine/Log.h"
#include "engine/assets/Sprites.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroups.h"
#include "game/chapters/ChaptersManager.h"
#include "game/services/SocialServicesManager.h"
#include "game/shell/GameManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/PanelTweener.h"

#include <algorithm>

namespace game {

namespace {

GameManager* Hub() {
    return GameManager::instance;
}

}  // namespace

// ---- names and sizes ----

bool MediaContentManager::IsValidPictureName(std::string_view name) {
    // Only ASCII letters, digits, '_' and '-' pass, in at most 64 bytes. With no '/' or '.', a
    // name can't lead SpritePath out of "photos/".
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string MediaContentManager::SpritePath(std::string_view pictureName) {
    return "photos/" + std::string(pictureName);
}

// Scales the longer side to `maxDimension` and keeps the proportions: 800 x 600 becomes
// maxDimension wide and 0.75 of it high, and 600 x 800 the reverse. A zero side gives {0, 0}
// instead of a division by zero, which PhotoToSpawn takes as "keep the default size".
engine::Vec2 MediaContentManager::GetPrefabImageInBubble(engine::Vec2 dimensions) {
    const float w = dimensions.x, h = dimensions.y;
    if (w == 0.0f || h == 0.0f) return {0, 0};
    if (w < h) return {w * maxDimension / h, maxDimension};
    return {maxDimension, h * maxDimension / w};
}

engine::Vec2 MediaContentManager::GalleryPictureSize(engine::Vec2 picture, engine::Vec2 cell) {
    const float w = picture.x, h = picture.y, cw = cell.x, ch = cell.y;
    if (h == 0.0f) return {0, 0};
    // A landscape or square picture in a cell at least as wide as high takes the cell's height;
    // any other case takes its width. In a 300 x 300 cell, 400 x 200 becomes 600 x 300 and 200 x
    // 400 becomes 300 x 600, so the longer side runs past the cell.
    if (w >= h && cw >= ch) return {w * ch / h, ch};
    if (w == 0.0f) return {0, 0};
    return {cw, h * cw / w};
}

// Returns pointers into the chapters manager's own lists, beginning images first, then chapter by
// chapter. They hold only as long as those lists aren't changed, so callers use them at once and
// don't store them.
std::vector<const std::vector<ImageElement>*> MediaContentManager::Catalogue() const {
    std::vector<const std::vector<ImageElement>*> lists;
    ChaptersManager* chapters = Hub() ? Hub()->chaptersManager : nullptr;
    if (!chapters) return lists;
    lists.push_back(&chapters->beginningImagesInChapter);
    for (const ChapterInfo& info : chapters->chaptersInfos) lists.push_back(&info.imagesInChapter);
    return lists;
}

// An entry whose sprite isn't available is passed over, so a photo that is listed but absent
// counts as missing. The result points into the catalogue and isn't the caller's to delete.
const ImageElement* MediaContentManager::GetSpriteByName(const std::string& name) const {
    for (const std::vector<ImageElement>* list : Catalogue())
        for (const ImageElement& element : *list)
            if (element.sprite == name && engine::Sprites::Instance().Has(SpritePath(element.sprite))) return &element;
    return nullptr;
}

// ---- photos in bubbles ----

void MediaContentManager::PhotoToSpawn(const std::string& pictureName, engine::Node* parent) {
    if (!parent) return;
    // A refused name spawns nothing, while a valid name without a picture still gets the
    // placeholder below.
    if (!IsValidPictureName(pictureName)) {
        engine::Log::Warning("[Photos] Refused photo name: {0}", pictureName);
        return;
    }
    std::string sprite;
    if (const ImageElement* element = GetSpriteByName(pictureName)) {
        sprite = SpritePath(element->sprite);
        // Only a photo that was found is unlocked, so the placeholder never adds a name to the
        // gallery. This comes before the spawn, so the photo stays unlocked even when no node can
        // be made for it.
        CheckIfNewImageForGallery(pictureName);
    } else {
        // The story names a photo we do not have: show that something is missing, never crash.
        if (std::find(warnedMissing.begin(), warnedMissing.end(), pictureName) == warnedMissing.end()) {
            // Remembers the name so that a message shown repeatedly logs its missing photo once.
            warnedMissing.push_back(pictureName);
            engine::Log::Warning("[Photos] Missing photo: {0}", pictureName);
        }
        sprite = kMissingPhotoSprite;
    }
    engine::Node* photo = spawn ? spawn(prefabPhoto) : nullptr;
    if (!photo) return;
    // A 4:3 shape, kept when the sprite can't be fetched or has a zero side.
    engine::Vec2 size{maxDimension, maxDimension * 0.75f};
    if (const engine::Sprite* s = engine::Sprites::Instance().Get(sprite)) {
        const engine::Vec2 fitted = GetPrefabImageInBubble({static_cast<float>(s->Width()), static_cast<float>(s->Height())});
        if (fitted.x > 0) size = fitted;
    }
    // A layout group would go by the preferred size and a plain parent by `sizeDelta`, so both get
    // the same values.
    if (auto* layout = photo->GetComponent<engine::LayoutElement>()) {
        layout->preferredWidth = size.x;
        layout->preferredHeight = size.y;
    }
    photo->Rect().sizeDelta = size;
    if (auto* container = photo->GetComponent<PhotoContainer>()) {
        if (container->image) container->image->SetSprite(sprite);
        // GoFullScreen prefers this sprite over the image's own, so a leftover value would open
        // another picture than the one in the bubble.
        container->differentFSSprite.clear();
    }
    photo->SetParent(parent);
    // The photo sits above the message's text.
    photo->SetSiblingIndex(0);
    photo->SetActive(true);
    instantiatedPhotos.push_back(photo);
}

void MediaContentManager::DetachPhotosFrom(engine::Node* parent) {
    std::erase_if(instantiatedPhotos, [&](engine::Node* photo) {
        // Only direct children of `parent` are taken. Returning true drops the photo from the
        // list, so CleanAllPhotosAttached won't despawn it a second time.
        if (!photo || photo->Parent() != parent) return false;
        if (despawn) despawn(photo);
        return true;
    });
}

void MediaContentManager::CleanAllPhotosAttached() {
    for (engine::Node* photo : instantiatedPhotos)
        if (photo && despawn) despawn(photo);
    instantiatedPhotos.clear();
}

void MediaContentManager::CheckIfNewImageForGallery(const std::string& picName) {
    if (!imagesUnlockedNames) imagesUnlockedNames = NewTextList();
    auto& names = *imagesUnlockedNames;
    // A known name stops here, so the event fires only when a name joins the list.
    if (std::find(names.begin(), names.end(), picName) != names.end()) return;
    // Added before the event and the achievement check, so both already see the new photo counted.
    names.push_back(picName);
    onPhotoUnlocked.Invoke(picName);
    CheckPhotosNumberAchievement();
}

// ---- achievements ----

void MediaContentManager::CheckPhotosNumberAchievement() {
    const size_t n = imagesUnlockedNames ? imagesUnlockedNames->size() : 0;
    SocialServicesManager* social = Hub() ? Hub()->socialServicesManager : nullptr;
    if (!social) return;
    // The thresholds follow the story's catalogue: never more photos than it has (8, 16 and all of
    // them; 8, 16 and 46 without a catalogue).
    const size_t all = CataloguePhotoCount();
    // With 12 photos in the catalogue the thresholds are 8, 12 and 12, so the last two unlock
    // together. An empty catalogue must skip the minimum, which would give 0 and unlock everything
    // with no photo seen.
    const size_t eight = all ? std::min<size_t>(8, all) : 8, sixteen = all ? std::min<size_t>(16, all) : 16;
    if (n >= eight) social->UnlockAchievement("photos08");
    if (n >= sixteen) social->UnlockAchievement("photos16");
    if (n >= (all ? all : 46)) social->UnlockAchievement("photosall");
}

size_t MediaContentManager::CataloguePhotoCount() const {
    ChaptersManager* chapters = Hub() ? Hub()->chaptersManager : nullptr;
    if (!chapters) return 0;
    size_t count = 0;
    auto add = [&count](const std::vector<ImageElement>& images) {
        // Starts afresh for each list, so a tag used in two chapters counts once in each. Images
        // tagged "", "a" and "a" in one list count as 2. SpawnPhotoElements also tracks its tags
        // per section.
        std::vector<std::string> tags;  // alternatives of one moment count once
        for (const ImageElement& image : images) {
            if (!image.isInGallery) continue;
            if (image.tag.empty()) {
                ++count;
            } else if (std::find(tags.begin(), tags.end(), image.tag) == tags.end()) {
                tags.push_back(image.tag);
                ++count;
            }
        }
    };
    add(chapters->beginningImagesInChapter);
    for (const ChapterInfo& chapter : chapters->chaptersInfos) add(chapter.imagesInChapter);
    return count;
}

// ---- gallery ----

void MediaContentManager::ClearGalleryElements() {
    // Photos and placeholders go before the sections that hold them, so none is handled after its
    // parent has been despawned.
    for (engine::Node* n : instantiatedGalleryLockedPhotos)
        if (n && despawn) despawn(n);
    for (engine::Node* n : instantiatedGalleryPhotos)
        if (n && despawn) despawn(n);
    for (engine::Node* n : instantiatedGalleryCategories)
        if (n && despawn) despawn(n);
    instantiatedGalleryLockedPhotos.clear();
    instantiatedGalleryPhotos.clear();
    instantiatedGalleryCategories.clear();
}

void MediaContentManager::InitGalleryElements() {
    // Everything is rebuilt from the current unlocks; without clearing first, a second call would
    // show each section twice.
    ClearGalleryElements();
    // Catches up on names that entered the list by another way than CheckIfNewImageForGallery.
    CheckPhotosNumberAchievement();
    ChaptersManager* chapters = Hub() ? Hub()->chaptersManager : nullptr;
    if (!chapters) return;
    SpawnSection(chapters->beginningImagesInChapter, chapters->beginningChapterTitleKey, true);
    // Hub() can't be null here, because `chapters` was reached through it.
    dialogue::ArticyDatabase* db = Hub()->Database();
    for (const ChapterInfo& info : chapters->chaptersInfos) {
        std::string key;
        // Stays false when the reference is unset or leads to no dialogue fragment; the section
        // then keeps the title it was spawned with instead of getting an empty key.
        bool resolved = false;
        // The interlude may sit in a package not loaded now: look among every object.
        if (dialogue::ArticyObject* o = db && info.interludeRef.IsSet() ? db->FindObject(info.interludeRef.techName) : nullptr)
            if (auto* fragment = o->As<dialogue::DialogueFragment>()) {
                key = fragment->LocaKey_MenuText();
                resolved = true;
            }
        SpawnSection(info.imagesInChapter, key, resolved);
    }
}

void MediaContentManager::SpawnSection(const std::vector<ImageElement>& elements, const std::string& titleKey,
                                       bool setTitle) {
    // Filtered before spawning, so a chapter with nothing to show leaves no bare heading in the
    // gallery.
    std::vector<ImageElement> shown;
    for (const ImageElement& e : elements)
        if (e.isInGallery && IsValidPictureName(e.sprite) && engine::Sprites::Instance().Has(SpritePath(e.sprite)))
            shown.push_back(e);
    if (shown.empty() || !spawn || !categoriesContainer) return;
    engine::Node* section = spawn(prefabPhotoCategory);
    if (!section) return;
    instantiatedGalleryCategories.push_back(section);
    section->SetParent(categoriesContainer);
    section->SetAsLastSibling();
    section->SetActive(true);
    if (setTitle)
        if (auto* title = section->GetComponentInChildren<LocalizedText>(true)) title->SetLocaKey(titleKey);
    auto* grid = section->GetComponentInChildren<engine::GridLayoutGroup>(true);
    // Photos go into the section's grid, or straight under the section when it has none.
    SpawnPhotoElements(shown, grid ? grid->GetNode() : section);
}

void MediaContentManager::SpawnPhotoElements(const std::vector<ImageElement>& elements, engine::Node* parent) {
    // Two passes put the unlocked photos first and let them claim their tags before any
    // placeholder is made. With A1 and A2 sharing a tag and only A2 unlocked, the first pass shows
    // A2 and the second skips A1. A single pass would reach A1 first and add a lock for a moment
    // the player has already seen.
    std::vector<std::string> tagsUsed;
    // A missing list counts as nothing unlocked, so the section shows placeholders only.
    const auto& unlocked = imagesUnlockedNames ? *imagesUnlockedNames : std::vector<std::string>{};
    auto isUnlocked = [&](const ImageElement& e) {
        return std::find(unlocked.begin(), unlocked.end(), e.sprite) != unlocked.end();
    };
    auto tagUsed = [&](const std::string& tag) {
        return std::find(tagsUsed.begin(), tagsUsed.end(), tag) != tagsUsed.end();
    };
    auto* grid = parent ? parent->GetComponent<engine::GridLayoutGroup>() : nullptr;
    const engine::Vec2 cell = grid ? grid->cellSize : engine::Vec2{300, 300};

    for (const ImageElement& e : elements) {
        if (!isUnlocked(e)) continue;
        // The tag is only recorded here, not tested, so several unlocked alternatives of one
        // moment all appear.
        if (!e.tag.empty() && !tagUsed(e.tag)) tagsUsed.push_back(e.tag);
        engine::Node* photo = spawn ? spawn(prefabPhotoGallery) : nullptr;
        if (!photo) continue;
        instantiatedGalleryPhotos.push_back(photo);
        photo->SetParent(parent);
        photo->SetAsLastSibling();
        photo->SetActive(true);
        const std::string sprite = SpritePath(e.sprite);
        if (auto* container = photo->GetComponent<PhotoContainer>()) {
            if (container->image) container->image->SetSprite(sprite);
            container->differentFSSprite.clear();
        }
        // The picture's rectangle is the second one in the photo's hierarchy.
        engine::Node* picture = photo->ChildCount() > 0 ? photo->Child(0) : nullptr;
        const engine::Sprite* s = engine::Sprites::Instance().Get(sprite);
        if (picture && s) {
            const engine::Vec2 size =
                GalleryPictureSize({static_cast<float>(s->Width()), static_cast<float>(s->Height())}, cell);
            if (size.y > 0) picture->Rect().sizeDelta = size;
        }
    }
    for (const ImageElement& e : elements) {
        if (isUnlocked(e) || (!e.tag.empty() && tagUsed(e.tag))) continue;
        // Several locked alternatives share one placeholder, which matches how CataloguePhotoCount
        // counts them.
        if (!e.tag.empty()) tagsUsed.push_back(e.tag);
        engine::Node* locked = spawn ? spawn(prefabPhotoLocked) : nullptr;
        if (!locked) continue;
        instantiatedGalleryLockedPhotos.push_back(locked);
        locked->SetParent(parent);
        locked->SetAsLastSibling();
        locked->SetActive(true);
    }
}

void MediaContentManager::OpenGallery() {
    if (galleryPanel)
        galleryPanel->SetActive();
    else
        InitGalleryElements();
}

void MediaContentManager::CloseGallery() {
    // The viewer is closed first, or it would stay open after the gallery it was opened from.
    if (fullscreenImages && fullscreenImages->IsOpen()) fullscreenImages->Close();
    if (galleryPanel && galleryPanel->stateIsActive) galleryPanel->SetInactive();
}

bool MediaContentManager::IsGalleryOpen() const {
    return galleryPanel && galleryPanel->stateIsActive;
}

// ---- viewer ----

void PhotoContainer::GoFullScreen() {
    GameManager* hub = Hub();
    FullscreenImages* viewer = hub && hub->mediaContentManager ? hub->mediaContentManager->fullscreenImages : nullptr;
    if (!viewer) return;
    // Picks the separate fullscreen sprite, then the image's own, then an empty name, which
    // InitFullscreen refuses with a warning.
    viewer->InitFullscreen(!differentFSSprite.empty() ? differentFSSprite : image ? image->SpriteName() : std::string());
}

void FullscreenImages::InitFullscreen(const std::string& sprite) {
    if (sprite.empty()) {
        engine::Log::Warning("Can't init fullscreen image because sprite received is null!");
        return;
    }
    if (image) image->SetSprite(sprite);
    // Done before the panel shows, so a new picture doesn't open with the zoom and offset of the
    // previous one.
    ResetZoom();
    if (panel) panel->SetActive();
}

void FullscreenImages::Close() {
    if (panel && panel->stateIsActive) panel->SetInactive();
}

bool FullscreenImages::IsOpen() const {
    return panel && panel->stateIsActive;
}

void FullscreenImages::ResetZoom() {
    zoom = 1.0f;
    if (!image) return;
    image->GetNode()->Rect().scale = {1, 1};
    image->GetNode()->Rect().anchoredPosition = {0, 0};
}

void FullscreenImages::ZoomBy(float factor, engine::Vec2 about) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!image || !(factor > 0.0f)) return;
    const float next = std::clamp(zoom * factor, minZoom, maxZoom);
    // Taken from the clamped zoom, not from `factor`: at a limit it is 1 and the picture doesn't
    // move.
    const float applied = next / zoom;
    auto& rt = image->GetNode()->Rect();
    // The point under the pointer stays where it is.
    rt.anchoredPosition = about + (rt.anchoredPosition - about) * applied;
    // Must be set before ClampPan, which works out its limits from `zoom`. Near an edge that clamp
    // can still shift the point under the pointer.
    zoom = next;
    rt.scale = {zoom, zoom};
    ClampPan();
}

void FullscreenImages::Pan(engine::Vec2 delta) {
    // At the smallest zoom the picture can't be dragged.
    if (!image || zoom <= minZoom) return;
    image->GetNode()->Rect().anchoredPosition = image->GetNode()->Rect().anchoredPosition + delta;
    ClampPan();
}

void FullscreenImages::ClampPan() {
    if (!image) return;
    auto& rt = image->GetNode()->Rect();
    // The picture may move by at most half of what the zoom added on each side.
    const engine::Vec2 frame = engine::SizeOf(image->GetNode());
    // A frame 400 wide at zoom 2 may move (800 - 400) / 2 = 200 either way. The maximum with 0
    // keeps the limit from going negative at a zoom below 1, where std::clamp would get its bounds
    // in the wrong order; the picture is then centred.
    const float limitX = std::max(0.0f, (frame.x * zoom - frame.x) / 2);
    const float limitY = std::max(0.0f, (frame.y * zoom - frame.y) / 2);
    rt.anchoredPosition.x = std::clamp(rt.anchoredPosition.x, -limitX, limitX);
    rt.anchoredPosition.y = std::clamp(rt.anchoredPosition.y, -limitY, limitY);
}

}  // namespace game
