// Scene objects: the life-cycle hooks and their order, active state through the hierarchy, sibling
// order, component search order, deferred destroy and weak handles.
#include "engine/FrameLoop.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Behaviour;
using engine::Handle;
using engine::ManualLoop;
using engine::Node;

namespace {

// Points at the running test's log from SetUp to TearDown and is null otherwise. The null check in
// Note lets the fixture's loop run its teardown hooks after TearDown without writing anything.
std::vector<std::string>* journal = nullptr;

// Writes "name:Hook" for every call.
class Recorder : public Behaviour {
public:
    explicit Recorder(std::string t = "") : tag(std::move(t)) {}
    std::string tag;
    // Extra work for one test, run inside Update. It may change the tree or throw; left empty, it
    // adds nothing.
    std::function<void()> onUpdate;

protected:
    void Note(const char* hook) {
        if (journal) journal->push_back((tag.empty() ? Name() : tag) + ":" + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        // Noted before onUpdate runs, so hooks set off by the callback come later in the journal,
        // and a callback that throws still leaves its Update line.
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    // Hands over the lines so far and leaves the log empty, so an expectation sees just the calls
    // made since the last Take. A bare Take() drops lines that are of no interest.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    // Declared after log and so destroyed before it: nodes still alive at the end of a test are
    // torn down while log exists.
    ManualLoop loop;
};

using Lines = std::vector<std::string>;

}  // namespace

// Follows one component through its life. Awake, OnEnable and OnDisable run inside the call that
// causes them; Start, Update and OnDestroy wait for Step.
TEST_F(SceneTest, LifeCycleRunsInOrderAcrossFramesActivationAndDestroy) {
    Node* a = loop.Root()->AddChild("a");
    a->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Lines{"a:Awake", "a:OnEnable"})) << "added to an active node: Awake, OnEnable at once";
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:Start", "a:Update"})) << "Start precedes the first Update";
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:Update"})) << "Start runs only once";
    a->SetActive(false);
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:OnDisable"})) << "no Update while inactive";
    a->SetActive(true);
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:OnEnable", "a:Update"})) << "no second Awake or Start on reactivation";
    a->Destroy();
    EXPECT_EQ(Take(), (Lines{"a:OnDisable"})) << "a destroyed node stops being active at once";
    EXPECT_TRUE(a->IsDestroyed());
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:OnDestroy"})) << "OnDestroy at the end of the frame, no Update before it";
}

// Awake needs the node to be active in the hierarchy, OnEnable needs the component enabled as
// well, and Start needs a frame on top of both. The test meets these conditions one at a time.
TEST_F(SceneTest, AwakeWaitsForActivationAndDisabledComponentsGetNoOnEnable) {
    Node* parent = loop.Root()->AddChild("parent");
    parent->SetActive(false);
    Node* child = parent->AddChild("child");
    auto* r = child->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty()) << "nothing runs under an inactive parent";
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy()) << "activeInHierarchy follows the parents";
    // Switched off before its first activation, so no OnDisable is written: it was never on.
    r->SetEnabled(false);
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"child:Awake"})) << "a disabled component awakes but is not enabled";
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"child:OnEnable"}));
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"child:Start", "child:Update"}));
}

TEST_F(SceneTest, ComponentsAddedDuringUpdateStartNextFrame) {
    Node* a = loop.Root()->AddChild("a");
    auto* r = a->AddComponent<Recorder>();
    Node* b = loop.Root()->AddChild("b");
    // Runs each time a updates; the GetComponent check keeps it from adding a second Recorder to b
    // in the next frame.
    r->onUpdate = [&] {
        if (!b->GetComponent<Recorder>()) b->AddComponent<Recorder>();
    };
    Take();
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:Start", "a:Update", "b:Awake", "b:OnEnable"}));
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"b:Start", "a:Update", "b:Update"})) << "pending Starts run before the frame's Updates";
}

// The frame's update list holds only components that are on, yet keeps the order they were added
// in: one turned on again goes back to its place, one turned on by an earlier component during the
// frame updates in the same frame, one turned off during the frame does not.
TEST_F(SceneTest, UpdatesFollowTheOrderAddedAcrossActivationChanges) {
    std::vector<Recorder*> r;
    std::vector<Node*> nodes;
    for (const char* name : {"a", "b", "c", "d"}) {
        nodes.push_back(loop.Root()->AddChild(name));
        r.push_back(nodes.back()->AddComponent<Recorder>());
    }
    loop.Step();
    Take();
    // The Step after these two calls runs with c and d alone, so a is out for a whole frame before
    // it returns.
    nodes[1]->SetActive(false);
    nodes[0]->SetActive(false);
    loop.Step();
    nodes[0]->SetActive(true);
    Take();
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:Update", "c:Update", "d:Update"})) << "a is back in front";
    // Traced with b off and the others on: a updates, turns b on and c off; b updates in its place
    // after a, c is passed over, then d updates and turns a off. The hooks of b and c fall between
    // the Updates because SetActive calls them at once.
    r[0]->onUpdate = [&] {
        nodes[1]->SetActive(true);  // later in the order: updates this frame
        nodes[2]->SetActive(false);
    };
    r[3]->onUpdate = [&] { nodes[0]->SetActive(false); };  // already updated this frame
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:Update", "b:OnEnable", "c:OnDisable", "b:Update", "d:Update", "a:OnDisable"}));
    // Left in place, a's callback would turn c off again as soon as a is back on, and d's would
    // turn a off.
    r[0]->onUpdate = nullptr;
    r[3]->onUpdate = nullptr;
    nodes[2]->SetActive(true);
    Take();
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"b:Update", "c:Update", "d:Update"}));

    // All off, then back on from the last: still updated in the order added, and one destroyed
    // before the frame is not updated.
    for (Node* n : nodes) n->SetActive(false);
    loop.Step();
    // Turned on as d, c, b, a, so a list that merely appended would update d first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->SetActive(true);
    // Destroys the component alone; the node c stays active.
    r[2]->Destroy();
    loop.Step();
    Take();
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a:Update", "b:Update", "d:Update"}));
}

TEST_F(SceneTest, ReparentingAndSiblingOrder) {
    Node* root = loop.Root();
    Node* a = root->AddChild("a");
    Node* b = root->AddChild("b");
    Node* c = root->AddChild("c");
    // The order goes from a, b, c to c, a, b here, then to c, b, a when a is made last, and to b,
    // c, a when b is made first.
    c->SetSiblingIndex(0);
    EXPECT_EQ(root->Child(0), c);
    EXPECT_EQ(a->SiblingIndex(), 1);
    a->SetAsLastSibling();
    EXPECT_EQ(root->Child(2), a) << "last sibling";
    b->SetAsFirstSibling();
    EXPECT_EQ(b->SiblingIndex(), 0);

    Node* off = root->AddChild("off");
    off->SetActive(false);
    a->AddComponent<Recorder>();
    Take();
    a->SetParent(off, 0);
    EXPECT_EQ(a->Parent(), off);
    EXPECT_EQ(off->Child(0), a);
    EXPECT_EQ(Take(), (Lines{"a:OnDisable"})) << "moving under an inactive parent disables";
    a->SetParent(nullptr);
    EXPECT_EQ(a->Parent(), root) << "null parent means the scene root";
    EXPECT_EQ(Take(), (Lines{"a:OnEnable"}));

    engine::LogCapture capture;
    // Three moves that would close a loop: the root under its own child, a node under itself, and
    // a under its grandchild y. Creating x and y is legal, so both exist although a does not move.
    root->SetParent(a);
    off->SetParent(off);
    Node* x = a->AddChild("x");
    a->SetParent(x->AddChild("y"));
    EXPECT_EQ(a->Parent(), root) << "a node cannot move under itself or its descendants";
    // With x moved up to the root it is no longer below a, so a may now go under it.
    x->SetParent(nullptr);
    a->SetParent(x);
    EXPECT_EQ(root->Find("x/a"), a) << "path lookup";
    EXPECT_EQ(root->Find("x/missing"), nullptr);
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "[Scene]"), 3) << "refused moves are logged";
}

namespace {
struct Marker : Behaviour {
    explicit Marker(int i) : id(i) {}
    int id;
};
// Derived from Marker, so a search for Marker has to find it through its base, while a search for
// OtherMarker passes over the plain ones.
struct OtherMarker : Marker {
    using Marker::Marker;
};
}  // namespace

TEST_F(SceneTest, GetComponentsInChildrenIsDepthFirstPreOrder) {
    // r(1) -> [a(2) -> [a1(3), a2(4)], b(5, inactive) -> [b1(6)], c(7)]
    Node* r = loop.Root()->AddChild("r");
    r->AddComponent<Marker>(1);
    Node* a = r->AddChild("a");
    a->AddComponent<Marker>(2);
    a->AddChild("a1")->AddComponent<OtherMarker>(3);
    a->AddChild("a2")->AddComponent<Marker>(4);
    Node* b = r->AddChild("b");
    b->AddComponent<Marker>(5);
    b->AddChild("b1")->AddComponent<Marker>(6);
    // Switches off b itself; b1 keeps its own active flag and is skipped because of its parent.
    b->SetActive(false);
    Node* c = r->AddChild("c");
    // The reverse of b: the component is off but its node is on, so 7 stays in the default result
    // while 5 and 6 drop out.
    c->AddComponent<Marker>(7)->SetEnabled(false);

    auto ids = [](const std::vector<Marker*>& v) {
        std::vector<int> out;
        for (auto* m : v) out.push_back(m->id);
        return out;
    };
    EXPECT_EQ(ids(r->GetComponentsInChildren<Marker>()), (std::vector<int>{1, 2, 3, 4, 7}))
        << "inactive subtrees skipped, disabled components kept";
    EXPECT_EQ(ids(r->GetComponentsInChildren<Marker>(true)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(r->GetComponentInChildren<OtherMarker>()->id, 3) << "derived types found";
    // a2 and its parent a both hold a Marker; getting 4 rather than 2 shows that the search starts
    // at the node before it goes up.
    EXPECT_EQ(a->Child(1)->GetComponentInParent<Marker>()->id, 4) << "own component first";
    EXPECT_EQ(b->Child(0)->GetComponentInChildren<Marker>(), nullptr) << "inactive self";
}

TEST_F(SceneTest, DestroyIsDeferredAndHandlesNoticeDeletion) {
    Node* parent = loop.Root()->AddChild("parent");
    Node* child = parent->AddChild("child");
    child->AddComponent<Recorder>();
    auto* comp = parent->AddComponent<Recorder>("comp");
    Handle<Node> hp = parent;
    Handle<Node> hc = child;
    Handle<Recorder> hcomp = comp;
    Take();

    comp->Destroy();
    EXPECT_EQ(Take(), (Lines{"comp:OnDisable"}));
    EXPECT_EQ(parent->GetComponent<Recorder>(), nullptr) << "a destroyed component is no longer found";
    EXPECT_TRUE(hcomp) << "still allocated until the end of the frame";
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"child:Start", "child:Update", "comp:OnDestroy"}));
    EXPECT_FALSE(hcomp) << "component handle turns null";
    EXPECT_TRUE(hcomp.Expired());

    // The second call must change nothing: a node queued twice would show as a second
    // child:OnDestroy below.
    parent->Destroy();
    parent->Destroy();
    EXPECT_TRUE(hp && hc) << "nothing deleted before the end of the frame";
    EXPECT_EQ(loop.Root()->FindChild("parent"), nullptr) << "a destroyed node is no longer found by name";
    loop.Step();
    // OnDisable was written during Destroy and OnDestroy during Step. The parent adds no line,
    // since its own Recorder went in the first half of the test.
    EXPECT_EQ(Take(), (Lines{"child:OnDisable", "child:OnDestroy"})) << "destroyed once, subtree included";
    EXPECT_FALSE(hp) << "parent handle null";
    EXPECT_FALSE(hc) << "child handle null";
    EXPECT_EQ(loop.Root()->ChildCount(), 0u);
    EXPECT_EQ(loop.GetScene().ComponentCount(), 0u);
}

TEST_F(SceneTest, CallbackFailuresAreLoggedAndTheFrameGoesOn) {
    Node* a = loop.Root()->AddChild("a");
    // The exception leaves Update and has to be caught by the loop, which logs the hook, the
    // node's name and the exception's text.
    a->AddComponent<Recorder>()->onUpdate = [] { throw std::runtime_error("boom"); };
    loop.Root()->AddChild("b")->AddComponent<Recorder>();
    Take();
    engine::LogCapture capture;
    loop.Step();
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "[Engine] Update of 'a' failed: boom"));
    EXPECT_EQ(Take(), (Lines{"a:Start", "b:Start", "a:Update", "b:Update"})) << "b still updated";
}

TEST_F(SceneTest, SceneTeardownRunsOnDisableAndOnDestroy) {
    {
        // A loop of its own in a block, so the scene is torn down while journal still points at
        // the log; the fixture's loop dies too late for that. No Step is made, hence no Start
        // line.
        ManualLoop local;
        local.Root()->AddChild("t")->AddComponent<Recorder>();
    }
    EXPECT_EQ(Take(), (Lines{"t:Awake", "t:OnEnable", "t:OnDisable", "t:OnDestroy"}));
}

// The cached list of active children and the places of children are kept in step with every kind
// of change (short lists are updated in place, long ones rebuilt), in long and short lists alike.
TEST_F(SceneTest, ActiveChildrenAndSiblingPlacesFollowEveryChange) {
    Node* lists[2] = {loop.Root()->AddChild("short"), loop.Root()->AddChild("long")};
    // What the order must be, kept by hand beside the tree.
    std::vector<Node*> model[2];
    for (int i = 0; i < 12; ++i) model[0].push_back(lists[0]->AddChild("s"));
    for (int i = 0; i < 400; ++i) model[1].push_back(lists[1]->AddChild("l"));
    const auto modelOf = [&](Node* list) -> std::vector<Node*>& { return model[list == lists[0] ? 0 : 1]; };
    // Call it before changing the tree, because it finds the old list through child->Parent(). The
    // index counts places after the child is taken out: in a list of 12, index 12 is cut to 11,
    // the end of the remaining 11.
    const auto moveInModel = [&](Node* child, Node* to, size_t index) {
        auto& from = modelOf(child->Parent());
        from.erase(std::find(from.begin(), from.end(), child));
        auto& dest = modelOf(to);
        dest.insert(dest.begin() + static_cast<std::ptrdiff_t>(std::min(index, dest.size())), child);
    };
    // A fixed seed gives the same steps on each run, so a failing step number can be reproduced.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        // Wraps modulo 2^32. The low bits of such a generator repeat quickly, so eight are shifted
        // out before the remainder is taken; n must not be zero.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // A failed ASSERT leaves this lambda but not the test, so the loop over the steps goes on
    // after it.
    const auto check = [&](int step) {
        for (Node* list : lists) {
            // The count and the active children first: they must not need the list tidied up.
            ASSERT_EQ(list->ChildCount(), modelOf(list).size()) << list->Name() << " step " << step;
            std::vector<Node*> shown;
            for (Node* child : modelOf(list))
                if (child->ActiveSelf()) shown.push_back(child);
            ASSERT_EQ(list->ActiveChildren(), shown) << list->Name() << " step " << step;
            for (size_t i = 0; i < list->ChildCount(); ++i) {
                ASSERT_EQ(list->Child(i), modelOf(list)[i]) << list->Name() << " step " << step << " child " << i;
                ASSERT_EQ(list->Child(i)->SiblingIndex(), static_cast<int>(i)) << list->Name() << " step " << step;
            }
        }
    };
    for (int step = 0; step < 3000; ++step) {
        Node* list = lists[next(2)];
        const size_t count = list->ChildCount();
        // Picked from the model: asking the list by position would tidy it up at every step.
        Node* child = count ? modelOf(list)[next(static_cast<uint32_t>(count))] : nullptr;
        const uint64_t version = list->ChildrenVersion();
        Node* other = lists[list == lists[0] ? 1 : 0];
        // One step in four moves a node to the end, as a pool hands its nodes back out.
        const uint32_t kind = next(4) == 0 ? 6 + next(2) : next(6);
        // Kinds 0 to 5 share about three quarters of the steps, 6 and 7 the rest. An empty list
        // gives a null child, and then kind 0 alone does something.
        switch (kind) {
            case 0:
                modelOf(list).push_back(list->AddChild("new"));
                break;
            case 1:
                if (child) child->SetActive(!child->ActiveSelf());
                break;
            case 2:
                if (child) {
                    const size_t to = next(static_cast<uint32_t>(count));
                    moveInModel(child, list, to);
                    child->SetSiblingIndex(static_cast<int>(to));
                }
                break;
            case 3:  // mostly near the end, as a thread appends before its trailing spacers
                if (child) {
                    // With 12 children this gives 9, 10 or 11; with a single child, max lifts -1
                    // and -2 to 0.
                    const int to = std::max(0, static_cast<int>(count) - 1 - static_cast<int>(next(3)));
                    moveInModel(child, list, static_cast<size_t>(to));
                    child->SetSiblingIndex(to);
                }
                break;
            case 4:
                if (child) {
                    // One more than the other list's count, so the child can also land after the
                    // last one, and an empty list does not make next divide by zero.
                    const size_t to = next(static_cast<uint32_t>(other->ChildCount() + 1));
                    moveInModel(child, other, to);
                    child->SetParent(other, static_cast<int>(to));
                }
                break;
            case 5:
                if (child) {
                    auto& m = modelOf(list);
                    m.erase(std::find(m.begin(), m.end(), child));
                    // Destroy leaves the deletion to the end of the frame, hence the Step: the
                    // tree must match the model again before the next check.
                    child->Destroy();
                    loop.Step();
                }
                break;
            case 6:
                if (child) {
                    moveInModel(child, list, count);
                    child->SetAsLastSibling();
                }
                break;
            case 7:
                if (child) {
                    moveInModel(child, other, other->ChildCount());
                    child->SetParent(other);
                }
                break;
        }
        // Covers adding, destroying and moving to the other list. A change of order or of active
        // state within the list is not held to a new version here.
        if (list->ChildCount() != count) {
            EXPECT_NE(list->ChildrenVersion(), version) << "a change of the children changes the version";
        }
        // Asked now and then only: changes also pile up on a list nobody looked at.
        if (next(3) == 0) check(step);
    }
    // A last check, since the final steps may have gone by without one; -1 marks it in the
    // messages.
    check(-1);
}
