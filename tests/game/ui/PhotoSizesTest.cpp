// The sizes of photos: in a bubble (longer side 640, aspect kept) and in a gallery cell (one side
// fills the cell, aspect kept), and which photo names are plain enough to load.
#include "game/ui/MediaContentManager.h"

#include <gtest/gtest.h>

namespace {

using game::MediaContentManager;

TEST(PhotoSizes, BubbleAndGalleryCellSizesKeepTheAspect) {
    const struct {
        engine::Vec2 picture, bubble;
    } bubbles[] = {
        {{300, 600}, {320, 640}}, {{600, 300}, {640, 320}}, {{500, 500}, {640, 640}},
        {{1920, 1080}, {640, 360}}, {{0, 300}, {0, 0}},    {{300, 0}, {0, 0}},
    };
    for (const auto& c : bubbles) {
        const engine::Vec2 got = MediaContentManager::GetPrefabImageInBubble(c.picture);
        EXPECT_FLOAT_EQ(got.x, c.bubble.x) << c.picture.x << "x" << c.picture.y;
        EXPECT_FLOAT_EQ(got.y, c.bubble.y) << c.picture.x << "x" << c.picture.y;
    }
    const struct {
        engine::Vec2 picture, cell, size;
    } cells[] = {
        {{600, 300}, {300, 300}, {600, 300}},  // landscape in a square: fills the height
        {{300, 600}, {300, 300}, {300, 600}},  // portrait: fills the width
        {{600, 300}, {200, 300}, {200, 100}},  // a tall cell: the width rule
        {{600, 0}, {300, 300}, {0, 0}},        // no height: left alone
    };
    for (const auto& c : cells) {
        const engine::Vec2 got = MediaContentManager::GalleryPictureSize(c.picture, c.cell);
        EXPECT_FLOAT_EQ(got.x, c.size.x) << c.picture.x << "x" << c.picture.y << " in " << c.cell.x << "x" << c.cell.y;
        EXPECT_FLOAT_EQ(got.y, c.size.y) << c.picture.x << "x" << c.picture.y << " in " << c.cell.x << "x" << c.cell.y;
    }
}

TEST(PhotoSizes, OnlyPlainNamesArePhotoNames) {
    for (const char* ok : {"lake_photo", "Road-2", "a"}) EXPECT_TRUE(MediaContentManager::IsValidPictureName(ok)) << ok;
    for (const char* bad : {"", "../secret", "photos/lake", "/etc/passwd", "a\\b", "with space", "dot.png",
                            "..", "ünïcode"})
        EXPECT_FALSE(MediaContentManager::IsValidPictureName(bad)) << bad;
    EXPECT_FALSE(MediaContentManager::IsValidPictureName(std::string(65, 'a'))) << "too long";
}

}  // namespace
