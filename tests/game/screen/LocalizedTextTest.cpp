// Localised labels: the key's text goes through the label's handler, and a language change
// re-delivers every live label.
#include "dialogue/Localization.h"
#include "engine/FrameLoop.h"
#include "engine/ui/TextLabel.h"
#include "game/story/Utilities.h"
#include "game/ui/LocalizedText.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalizedText, DeliversThroughTheHandlerAndAgainOnLanguageChange) {
    dialogue::Localization loc;
    loc.AddLanguage("en");
    loc.AddLanguage("fr");
    loc.AddText("en", "Greeting", "Hello {0}");
    loc.AddText("fr", "Greeting", "Bonjour {0}");
    // The text is the same in both languages, so the size tag expected after the switch can only
    // come from the handler being run again.
    loc.AddText("en", "Emoji", "<sprite name=\"1f600\">");
    loc.AddText("fr", "Emoji", "<sprite name=\"1f600\">");
    // The default is a pointer to this local object, so it has to be cleared before the test
    // returns.
    dialogue::Localization::SetDefault(&loc);

    engine::ManualLoop loop;
    engine::Node* n = loop.Root()->AddChild("Label");
    auto* text = n->AddComponent<engine::TextLabel>();
    auto* label = n->AddComponent<game::LocalizedText>();
    // The list fills the numbered placeholders: {0} in "Hello {0}" becomes "Maya". The label has
    // to keep the list for later deliveries.
    label->SetLocaKey("Greeting", {"Maya"});
    EXPECT_EQ(text->Text(), "Hello Maya") << "default delivery puts the text on the label";

    engine::Node* b = loop.Root()->AddChild("Bubble");
    auto* bubbleText = b->AddComponent<engine::TextLabel>();
    auto* bubbleLabel = b->AddComponent<game::LocalizedText>();
    // A custom handler takes the place of the default delivery and must set the label's text
    // itself. It is assigned before the key, so the first delivery already goes through it.
    bubbleLabel->onTextDelivered = [](engine::TextLabel* t, const std::string& s) {
        t->SetText(game::Utilities::UpdateEmojisSizeIfAlone(game::Utilities::ReplaceTags(s)));
    };
    bubbleLabel->SetLocaKey("Emoji");
    EXPECT_NE(bubbleText->Text().find("<size="), std::string::npos)
        << "a bubble enlarges a lone emoji: " << bubbleText->Text();

    loc.SetLanguage("fr");
    // Must come after SetLanguage, because the labels look up their keys again during this call.
    game::LocalizedText::RefreshAll();
    EXPECT_EQ(text->Text(), "Bonjour Maya") << "a language change re-delivers, parameters kept";
    EXPECT_NE(bubbleText->Text().find("<size="), std::string::npos) << "again through the bubble's rules";
    dialogue::Localization::SetDefault(nullptr);
}

}  // namespace
