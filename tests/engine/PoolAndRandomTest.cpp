// The object pool (reuse per template, activation, destroyed instances) and the random source.
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/ObjectPool.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::ManualLoop;
using engine::Node;
using engine::NodeTemplate;
using engine::ObjectPool;

TEST(ObjectPool, SpawnReusesDespawnedInstancesOfTheSameTemplateOnly) {
    ManualLoop m;
    int built = 0;
    // Returns a builder that counts its calls, so `built` tells a newly made node from a reused
    // one.
    auto factory = [&built](const char* name) {
        return [&built, name](Node* parent) {
            ++built;
            return parent->AddChild(name);
        };
    };
    NodeTemplate line("Line", factory("Line")), photo("Photo", factory("Photo"));
    ObjectPool pool;
    Node* content = m.Root()->AddChild("content");
    Node* other = m.Root()->AddChild("other");

    Node* a = pool.Spawn(line, content);
    Node* b = pool.Spawn(line, content);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(built, 2);
    pool.Despawn(a);
    // The second despawn has no effect: the pool still has one free instance, not two.
    pool.Despawn(a);
    EXPECT_FALSE(a->ActiveSelf()) << "despawn deactivates";
    EXPECT_EQ(a->Parent(), content) << "and leaves it where it is";
    EXPECT_EQ(pool.Available(line), 1u);

    Node* p = pool.Spawn(photo, content);
    EXPECT_NE(p, a) << "another template never gets it";
    Node* again = pool.Spawn(line, other);
    EXPECT_EQ(again, a) << "reused";
    EXPECT_TRUE(again->ActiveSelf()) << "and active";
    EXPECT_EQ(again->Parent(), other) << "moved under the new parent";
    // Two lines and one photo were built; the reuse added nothing.
    EXPECT_EQ(built, 3);
    EXPECT_EQ(pool.TemplateOf(a), &line);

    pool.Despawn(b);
    // `b` is already listed as free when it is destroyed, which leaves the pool with a record of a
    // dead node. The step carries out the destruction, and the next spawn has to skip that record.
    b->Destroy();
    m.Step();
    Node* fresh = pool.Spawn(line, content);
    EXPECT_EQ(built, 4) << "a destroyed instance is never handed out";
    EXPECT_EQ(fresh->SiblingIndex(), static_cast<int>(content->ChildCount()) - 1);
    // Three lines were built in all, but the destroyed one no longer counts, leaving `a` and
    // `fresh`.
    EXPECT_EQ(pool.Made(line), 2u);

    engine::LogCapture log;
    Node* stray = m.Root()->AddChild("stray");
    pool.Despawn(stray);
    EXPECT_FALSE(stray->ActiveSelf());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Pool] 'stray' was not made by the pool"));
    NodeTemplate broken("Broken", nullptr);
    EXPECT_EQ(pool.Spawn(broken, content), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[Pool] The template 'Broken' built nothing"));
}

TEST(ObjectPool, TheMostRecentlyDespawnedComesBackFirstAndStaleRecordsAreSkipped) {
    ManualLoop m;
    NodeTemplate line("Line", [](Node* parent) { return parent->AddChild("Line"); });
    ObjectPool pool;
    Node* content = m.Root()->AddChild("content");
    std::vector<Node*> made;
    for (int i = 0; i < 4; ++i) made.push_back(pool.Spawn(line, content));
    // Free instances form a stack: despawning 3, 0, 2 means they come back as 2, 0, 3.
    pool.Despawn(made[3]);
    pool.Despawn(made[0]);
    pool.Despawn(made[2]);
    EXPECT_EQ(pool.Spawn(line, content), made[2]) << "last despawned, first out";
    EXPECT_EQ(pool.Spawn(line, content), made[0]) << "then the one before";
    pool.Despawn(made[0]);
    // If this added a second record, the spawn after next would return `made[0]` again while it is
    // in use, instead of `made[3]`.
    pool.Despawn(made[0]);
    EXPECT_EQ(pool.Spawn(line, content), made[0]);
    EXPECT_EQ(pool.Spawn(line, content), made[3]) << "a double despawn does not hand the same node out twice";
    EXPECT_EQ(pool.Available(line), 0u);
    Node* fresh = pool.Spawn(line, content);
    // All four earlier nodes are still alive, so a pointer outside `made` proves a new node.
    EXPECT_EQ(std::count(made.begin(), made.end(), fresh), 0) << "nothing free: a new one";
}

TEST(Random, SeededSequencesRepeatAndRangesHoldTheirBounds) {
    engine::Random::Seed(7);
    std::vector<float> first;
    for (int i = 0; i < 5; ++i) first.push_back(engine::Random::Value());
    engine::Random::Seed(7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(engine::Random::Value(), first[i]) << "same seed, same values";
    for (int i = 0; i < 1000; ++i) {
        // The bounds are given in reverse on purpose; the result still lies between 1 and 2. Float
        // ranges may include both ends, while the integer range below stops short of its upper
        // bound.
        float f = engine::Random::Range(2.0f, 1.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f) << f;
        int k = engine::Random::Range(3, 6);
        EXPECT_TRUE(k >= 3 && k < 6) << k;
    }
    EXPECT_EQ(engine::Random::Range(5, 5), 5) << "empty integer range";
    engine::Random::SetSource([] { return 1.0; });
    EXPECT_EQ(engine::Random::Value(), 1.0f) << "1 is a possible value";
    // Scaling 1.0 over a width of 10 would give 10, one past the last allowed value, so the result
    // has to be held at 9.
    EXPECT_EQ(engine::Random::Range(0, 10), 9) << "the top of an integer range stays exclusive";
    engine::Random::SetSource([] { return 7.0; });
    EXPECT_EQ(engine::Random::Value(), 1.0f) << "scripted values are clamped";
    // Takes the scripted source out, or later tests would keep drawing from the constant 7.
    engine::Random::SetSource(nullptr);
}
