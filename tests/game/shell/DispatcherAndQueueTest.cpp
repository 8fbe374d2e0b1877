// The frame-update dispatcher and the main-thread action queue of the shell.
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "game/shell/BehaviourManager.h"
#include "game/shell/MainThreadEventExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using game::BehaviourManager;
using game::IBehaviourUpdatable;
using game::MainThreadAction;
using game::MainThreadEventExecutor;

namespace {

// Tests two process-wide parts of the shell: the list of updatables that a dispatcher calls each
// frame, and the locked queue that carries actions from any thread to the frame loop. A test
// registers objects or posts actions, steps the loop and compares the names collected in the
// fixture's log. Updatable writes its name before it runs its hook, so a hook that throws or
// changes the list still leaves a trace. Because the list, the queue and both instances are
// static, the fixture resets them before and after each test.
struct Updatable : IBehaviourUpdatable {
    Updatable(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(&l) {}
    void BehaviourUpdate() override {
        log->push_back(name);
        if (onUpdate) onUpdate();
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onUpdate;
};

// The process-wide state starts empty for every test.
class Shell : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // Runs before the fixture's members are destroyed, so the instances are already cleared and
    // the queued actions dropped when the loop takes its nodes down.
    void TearDown() override { Reset(); }
    static void Reset() {
        BehaviourManager::updatables.clear();
        BehaviourManager::instance = nullptr;
        MainThreadEventExecutor::instance = nullptr;
        MainThreadEventExecutor::adEventsQueue.clear();
        // The flag must agree with the queue: it lets a frame skip the lock, so it has to be set
        // again whenever the queue is cleared by hand.
        MainThreadEventExecutor::adEventsQueueEmpty = true;
    }
    // Hands over the collected lines and leaves the log empty, so each call covers only what ran
    // since the previous one.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    engine::ManualLoop loop;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(Shell, RegisterIgnoresNullAndDuplicatesAndUnregisterRemovesTheFirstOccurrence) {
    Updatable a("a", log), b("b", log);
    BehaviourManager::Register(&a);
    BehaviourManager::Register(&a);
    BehaviourManager::Register(nullptr);
    BehaviourManager::Register(&b);
    EXPECT_EQ(BehaviourManager::updatables, (std::vector<IBehaviourUpdatable*>{&a, &b}));
    // One call is enough even though a was registered twice, because the duplicate was never
    // added; the second call finds nothing and leaves b alone.
    BehaviourManager::Unregister(&a);
    BehaviourManager::Unregister(&a);
    EXPECT_EQ(BehaviourManager::updatables, (std::vector<IBehaviourUpdatable*>{&b}));
    {
        // Never unregistered by hand: leaving the scope has to take it off the list, or the list
        // would keep a dangling pointer.
        Updatable gone("gone", log);
        BehaviourManager::Register(&gone);
    }
    EXPECT_EQ(BehaviourManager::updatables, (std::vector<IBehaviourUpdatable*>{&b}))
        << "a destroyed updatable leaves the list, so it is never called";
}

TEST_F(Shell, SelfUnregisteringShiftsTheNextIntoItsPlaceAndLateRegistrationsRunAtOnce) {
    loop.Root()->AddChild("BehaviourManager")->AddComponent<BehaviourManager>();
    Updatable a("a", log), b("b", log), c("c", log), d("d", log);
    // Dispatch goes by index. When a leaves slot 0 the list becomes b, c, and the next index, 1,
    // is c. Then c appends d at index 2, which the same pass still reaches.
    a.onUpdate = [&] { BehaviourManager::Unregister(&a); };
    c.onUpdate = [&] { BehaviourManager::Register(&d); };
    for (auto* u : {&a, &b, &c}) BehaviourManager::Register(u);
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a", "c", "d"}))
        << "b moved into a's index and waits a frame; d, registered during dispatch, runs now";
    // Now a is gone, so b, c and d run in list order. The hook of c registers d again, which is
    // ignored as a duplicate, so d still runs once.
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"b", "c", "d"}));
}

TEST_F(Shell, OneDispatcherAtATimeAndNoneMeansNoUpdates) {
    Updatable a("a", log);
    BehaviourManager::Register(&a);
    loop.Step();
    EXPECT_TRUE(Take().empty()) << "registered objects are not updated without a dispatcher";
    auto* first = loop.Root()->AddChild("first")->AddComponent<BehaviourManager>();
    // The second dispatcher must give way as soon as it is added; were both active, a would be
    // updated twice in the next frame.
    auto* second = loop.Root()->AddChild("second")->AddComponent<BehaviourManager>();
    EXPECT_EQ(BehaviourManager::instance, first);
    EXPECT_TRUE(second->IsDestroyed()) << "the second dispatcher removes itself";
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a"})) << "one update per frame";
    first->GetNode()->Destroy();
    // Lets the destruction finish, which clears the instance. This frame must not update a any
    // more, since the next Take expects a single "a".
    loop.Step();
    EXPECT_EQ(BehaviourManager::instance, nullptr);
    a.onUpdate = [] { throw std::runtime_error("bad update"); };
    Updatable b("b", log);
    BehaviourManager::Register(&b);
    engine::LogCapture capture;
    // Called directly because no dispatcher is left; the pass needs only the static list.
    BehaviourManager::DispatchUpdates();
    EXPECT_EQ(Take(), (Lines{"a", "b"})) << "a failing update does not stop the others";
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "[BehaviourManager] BehaviourUpdate failed: bad update"));
}

TEST_F(Shell, ExecutorRunsQueuedActionsOnTheNextFrameInPostingOrder) {
    engine::Node* owner = loop.Root()->AddChild("owner");
    auto post = [&](std::string s) {
        // The text is captured by copy, because post has returned long before the action runs.
        MainThreadEventExecutor::ExecuteInUpdate({owner, [this, s] { log.push_back(s); }});
    };
    // The queue is static and accepts actions before any executor exists; this one must still come
    // out first later on.
    post("early");
    EXPECT_FALSE(MainThreadEventExecutor::IsActive());
    loop.Step();
    EXPECT_TRUE(Take().empty()) << "without an executor actions wait";
    MainThreadEventExecutor::Initialize();
    MainThreadEventExecutor::Initialize();
    ASSERT_TRUE(MainThreadEventExecutor::IsActive());
    EXPECT_NE(loop.Root()->FindChild("MainThreadEventExecutor"), nullptr) << "a hidden object named after the class";
    // The two children are the owner and the one executor object, so the second Initialize added
    // nothing.
    EXPECT_EQ(loop.Root()->ChildCount(), 2u) << "created once";

    post("second");
    MainThreadEventExecutor::ExecuteInUpdate(
        {owner, [&] {
             log.push_back("third");
             // The frame has already taken its batch when this post is made, so the action waits
             // in the queue for the next frame. Otherwise an action that posts itself again could
             // keep one frame busy forever.
             MainThreadEventExecutor::ExecuteInUpdate({owner, [&] { log.push_back("posted while running"); }});
         }});
    engine::Event<> event;
    event.AddListener([&] { log.push_back("event"); });
    MainThreadEventExecutor::InvokeInUpdate(owner, event);
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"early", "second", "third", "event"}));
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"posted while running"})) << "posted during a batch: next frame";
}

TEST_F(Shell, ActionsWithoutALiveTargetAreDiscarded) {
    MainThreadEventExecutor::Initialize();
    engine::Node* doomed = loop.Root()->AddChild("doomed");
    auto shared = std::make_shared<int>(1);
    MainThreadEventExecutor::ExecuteInUpdate(MainThreadAction([&] { log.push_back("free"); }));
    MainThreadEventExecutor::ExecuteInUpdate({doomed, [&] { log.push_back("destroyed"); }});
    MainThreadEventExecutor::ExecuteInUpdate({shared, [&] { log.push_back("shared alive"); }});
    auto dropped = std::make_shared<int>(2);
    MainThreadEventExecutor::ExecuteInUpdate({dropped, [&] { log.push_back("shared gone"); }});
    // Drops the last strong reference while the action is queued. The queue must hold its target
    // weakly, or the action would keep the object alive and still run.
    dropped.reset();
    // Destruction is completed only at the end of the frame, so the action bound to this node
    // still runs in the next step and "destroyed" is expected in the log.
    doomed->Destroy();
    loop.Step();  // the executor runs before the end-of-frame destroy
    loop.Step();
    engine::LogCapture capture;
    // Posts an unbound action again, because the first one was discarded before the capture began
    // and its warning was not recorded.
    MainThreadEventExecutor::ExecuteInUpdate(MainThreadAction([&] { log.push_back("free"); }));
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"destroyed", "shared alive"}))
        << "free functions and actions whose object is gone never run";
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning,
                                 "[MainThreadEventExecutor] Discarded an action bound to no object"));
}

TEST_F(Shell, AFailingActionEndsTheFrameAndTheRestRunsNextFrame) {
    MainThreadEventExecutor::Initialize();
    engine::Node* owner = loop.Root()->AddChild("owner");
    MainThreadEventExecutor::ExecuteInUpdate({owner, [&] { log.push_back("1"); }});
    // This action is used up by its failure and not tried again: the first frame gives "1", the
    // second gives "3" and then "posted later".
    MainThreadEventExecutor::ExecuteInUpdate({owner, [] { throw std::runtime_error("broken completion"); }});
    MainThreadEventExecutor::ExecuteInUpdate({owner, [&] { log.push_back("3"); }});
    engine::LogCapture capture;
    loop.Step();
    MainThreadEventExecutor::ExecuteInUpdate({owner, [&] { log.push_back("posted later"); }});
    EXPECT_EQ(Take(), (Lines{"1"})) << "the failure ends this frame's run";
    EXPECT_TRUE(
        capture.Contains(engine::LogLevel::Error, "[MainThreadEventExecutor] An action failed: broken completion"));
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"3", "posted later"})) << "the rest of the batch is kept, ahead of newer posts";
}

TEST_F(Shell, AnEmptyQueueCostsNoLockAndADisabledExecutorLeavesActionsQueued) {
    MainThreadEventExecutor::Initialize();
    loop.Step();
    // The fixture does not reset the lock count, so the test compares against a value read here
    // and not against zero.
    const uint64_t locks = MainThreadEventExecutor::LockCount();
    loop.Steps(5);
    EXPECT_EQ(MainThreadEventExecutor::LockCount(), locks) << "frames with nothing posted never take the lock";

    auto* executor = MainThreadEventExecutor::instance;
    executor->SetEnabled(false);
    EXPECT_FALSE(MainThreadEventExecutor::IsActive()) << "disabling clears the instance";
    engine::Node* owner = loop.Root()->AddChild("owner");
    // Posting needs no active executor; the action just joins the static queue.
    MainThreadEventExecutor::ExecuteInUpdate({owner, [&] { log.push_back("a"); }});
    MainThreadEventExecutor::ExecuteInUpdate({owner, [&] { log.push_back("b"); }});
    loop.Step();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(MainThreadEventExecutor::QueuedCount(), 2u) << "kept in order until an executor runs";
    // With the instance cleared by the disabling, this call makes an executor active again, and it
    // picks up the two waiting actions.
    MainThreadEventExecutor::Initialize();
    loop.Step();
    EXPECT_EQ(Take(), (Lines{"a", "b"}));
}

TEST_F(Shell, ActionsFromTwoThreadsRunInTheOrderTheyTookTheLock) {
    MainThreadEventExecutor::Initialize();
    engine::Node* owner = loop.Root()->AddChild("owner");
    // Strict turns force a known lock order across the two threads: a0 b0 a1 b1 ...
    std::atomic<int> turn{0};
    constexpr int kRounds = 200;
    // A thread posts only when turn modulo 2 equals its number and passes the turn on after the
    // post has returned, so two posts never overlap and the queue order is known.
    auto poster = [&](int me, const char* tag) {
        for (int i = 0; i < kRounds; ++i) {
            while (turn.load() % 2 != me) std::this_thread::yield();
            std::string s = tag + std::to_string(i);
            MainThreadEventExecutor::ExecuteInUpdate({owner, [this, s] { log.push_back(s); }});
            turn.fetch_add(1);
        }
    };
    std::thread ta(poster, 0, "a"), tb(poster, 1, "b");
    ta.join();
    tb.join();
    // Both threads have ended, so this single frame has to run all 400 actions.
    loop.Step();
    Lines expected;
    for (int i = 0; i < kRounds; ++i) {
        expected.push_back("a" + std::to_string(i));
        expected.push_back("b" + std::to_string(i));
    }
    EXPECT_EQ(Take(), expected);

    // Free-running: everything arrives once, each thread's actions in its own order.
    std::atomic<bool> go{false};
    // Both threads wait for the flag so that they start together and compete for the lock. The
    // base tells their values apart: 0 to 999 from one, 10000 to 10999 from the other.
    auto burst = [&](int base) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 1000; ++i)
            MainThreadEventExecutor::ExecuteInUpdate(
                {owner, [this, v = base + i] { log.push_back(std::to_string(v)); }});
    };
    std::thread t1(burst, 0), t2(burst, 10000);
    go = true;
    // The log needs no lock of its own, as the posting threads only queue actions and the actions
    // themselves run here, inside the steps.
    loop.Steps(3);  // frames may run while the threads post
    t1.join();
    t2.join();
    // Runs whatever was posted after the last of the three frames; it must follow the joins, or
    // late posts could be missed.
    loop.Step();
    ASSERT_EQ(log.size(), 2000u);
    // Each start value is one below the first value of its thread, so 0 and 10000 pass the check.
    // Strictly rising values cannot repeat, so together with the total of 2000 this shows that
    // nothing was lost or run twice.
    int last[2] = {-1, 9999};
    for (const std::string& s : log) {
        int v = std::stoi(s);
        int& l = last[v >= 10000 ? 1 : 0];
        EXPECT_GT(v, l) << "per-thread order kept";
        l = v;
    }
}
