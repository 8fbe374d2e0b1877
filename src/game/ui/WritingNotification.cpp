// WritingNotification; see WritingNotification.h.
#include "game/ui/WritingNotification.h"

#include "game/story/ReadingComfort.h"

namespace game {

namespace {

// Builds one looping scale sequence over the nodes found first below this one, then restarts or
// rewinds it as the node is shown and hidden. BuildSequence is called from both Awake and OnEnable
// and does nothing once the sequence exists. Play runs on enable and again through the comfort
// listener, choosing between the loop and still dots.
void CollectDepthFirst(engine::Node* node, std::vector<engine::Node*>& out, size_t limit) {
    if (out.size() >= limit) return;
    out.push_back(node);
    for (const auto& child : node->Children()) CollectDepthFirst(child.get(), out, limit);
}

}  // namespace

void WritingNotification::Awake() {
    BuildSequence();
}

void WritingNotification::BuildSequence() {
    if (writingSeq) return;
    std::vector<engine::Node*> nodes;
    CollectDepthFirst(GetNode(), nodes, 4);
    dots.assign(nodes.begin() + 1, nodes.end());
    writingSeq = engine::Sequence::Create();
    std::vector<engine::Handle<engine::Node>> handles(dots.begin(), dots.end());
    // Runs at the start of a cycle, so the dots pop up from nothing again. Handles let it skip a
    // dot that has been destroyed.
    writingSeq.AppendCallback([handles] {
        for (const auto& h : handles)
            if (engine::Node* dot = h.Get()) dot->Rect().scale = {0.0f, 0.0f};
    });
    const float starts[3] = {0.0f, 0.2f, 0.4f};
    for (size_t i = 0; i < dots.size() && i < 3; ++i)
        writingSeq.Insert(
            starts[i], engine::Tween::Scale(dots[i], engine::Vec2{1.0f, 1.0f}, 0.25f).SetEase(engine::Ease::OutBack));
    writingSeq.SetLoops(-1).SetAutoKill(false);
    // The sequence is paused before its first callback has run, so the dots are hidden by hand.
    for (engine::Node* dot : dots) dot->Rect().scale = {0.0f, 0.0f};
    writingSeq.Pause();
}

void WritingNotification::OnEnable() {
    BuildSequence();
    Play();
    comfortListener.Listen([this] { Play(); });
}

void WritingNotification::Play() {
    if (ReducedMotion()) {
        // Still dots: the indicator says "typing" without bouncing.
        writingSeq.Rewind();
        // Set after the rewind, so that whatever scale the rewind leaves is overwritten.
        for (engine::Node* dot : dots) dot->Rect().scale = {1.0f, 1.0f};
        return;
    }
    writingSeq.Restart();
}

void WritingNotification::OnDisable() {
    comfortListener.Stop();
    writingSeq.Rewind();
    for (engine::Node* dot : dots) dot->Rect().scale = {0.0f, 0.0f};
}

void WritingNotification::OnDestroy() {
    writingSeq.Kill();
}

}  // namespace game
