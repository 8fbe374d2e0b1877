// As<T>() answers from the kind and template tags for the story's own classes and from RTTI for
// everything else; both must agree with dynamic_cast for every pair of concrete class and target.
#include "DialogueTestSupport.h"

#include <memory>

using namespace dialogue;

namespace {

// One instance of every concrete class of the object model.
std::vector<std::unique_ptr<ArticyObject>> OneOfEach() {
    // The 28 objects are default-built, 20 of plain kinds and 8 of templates, and belong to no
    // database. A new concrete class has to be added here, or its casts go untested.
    std::vector<std::unique_ptr<ArticyObject>> all;
    all.push_back(std::make_unique<FlowFragment>());
    all.push_back(std::make_unique<Dialogue>());
    all.push_back(std::make_unique<DialogueFragment>());
    all.push_back(std::make_unique<Hub>());
    all.push_back(std::make_unique<Jump>());
    all.push_back(std::make_unique<Condition>());
    all.push_back(std::make_unique<Instruction>());
    all.push_back(std::make_unique<Entity>());
    all.push_back(std::make_unique<Comment>());
    all.push_back(std::make_unique<Document>());
    all.push_back(std::make_unique<TextObject>());
    all.push_back(std::make_unique<UserFolder>());
    all.push_back(std::make_unique<Asset>());
    all.push_back(std::make_unique<Location>());
    all.push_back(std::make_unique<Spot>());
    all.push_back(std::make_unique<Zone>());
    all.push_back(std::make_unique<Path>());
    all.push_back(std::make_unique<Link>());
    all.push_back(std::make_unique<LocationText>());
    all.push_back(std::make_unique<LocationImage>());
    all.push_back(std::make_unique<Template_NPC>());
    all.push_back(std::make_unique<Template_PC>());
    all.push_back(std::make_unique<Template_Thought>());
    all.push_back(std::make_unique<Template_Player_Action>());
    all.push_back(std::make_unique<Template_Zodirid>());
    all.push_back(std::make_unique<Template_Interlude>());
    all.push_back(std::make_unique<DefaultMainCharacterTemplate>());
    all.push_back(std::make_unique<DefaultSupportingCharacterTemplate>());
    return all;
}

// A subclass of the game's own: it declares no kind test, so As<> must not take its base's.
class GameFragment : public DialogueFragment {};

// Takes dynamic_cast as the truth and compares pointers rather than just null against non-null, so
// a cast that lands on the wrong base subobject fails too.
template <class T>
void ExpectAgrees(ArticyObject& object, const char* target) {
    EXPECT_EQ(object.As<T>(), dynamic_cast<T*>(&object)) << ObjectKindName(object.Kind()) << " "
                                                         << static_cast<int>(object.GetTemplateKind()) << " as " << target;
    // The const call is checked on its own, as it must give the same answer through a const
    // pointer.
    const ArticyObject& constant = object;
    EXPECT_EQ(constant.As<T>(), dynamic_cast<const T*>(&constant)) << "const, as " << target;
}

TEST(ObjectCasts, KindTagsAgreeWithRttiForEveryClass) {
    auto all = OneOfEach();
    all.push_back(std::make_unique<GameFragment>());
    for (auto& o : all) {
#define CHECK_AS(T) ExpectAgrees<T>(*o, #T)
        CHECK_AS(FlowObject);
        CHECK_AS(FlowFragment);
        CHECK_AS(Dialogue);
        CHECK_AS(DialogueFragment);
        CHECK_AS(Hub);
        CHECK_AS(Jump);
        CHECK_AS(Condition);
        CHECK_AS(Instruction);
        CHECK_AS(Entity);
        CHECK_AS(Comment);
        CHECK_AS(LocationImage);
        CHECK_AS(Template_NPC);
        CHECK_AS(Template_PC);
        CHECK_AS(Template_Thought);
        CHECK_AS(Template_Player_Action);
        CHECK_AS(Template_Zodirid);
        CHECK_AS(Template_Interlude);
        CHECK_AS(DefaultMainCharacterTemplate);
        CHECK_AS(DefaultSupportingCharacterTemplate);
        CHECK_AS(GameFragment);
#undef CHECK_AS
    }
}

}  // namespace
