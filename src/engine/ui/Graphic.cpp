/*
 * Holds the parts shared by drawable components and the layout pass: the final tint of a graphic,
 * and the merging of size wishes when several components on one node have them. Layout groups
 * first ask whether a child takes part, then read its merged sizes one axis at a time.
 */
#include "engine/ui/Graphic.h"

#include "engine/render/Color.h"

#include <algorithm>

namespace engine {

Color Graphic::DrawColor(float alpha) const {
    Color c = Tint(color, stateTint);
    c.a *= alpha;
    return c;
}

LayoutSizes LayoutSizesOf(const Node* node, int axis) {
    LayoutSizes out;
    int prioMin = -1, prioPref = -1, prioFlex = -1;
    for (const auto& component : node->Components()) {
        auto* source = dynamic_cast<const LayoutSource*>(component.get());
        if (!source) continue;
        // The static cast relies on each component that is a LayoutSource also being a Behaviour.
        auto* behaviour = static_cast<const Behaviour*>(component.get());
        if (!behaviour->Enabled()) continue;
        const int p = source->LayoutPriority();
        // Minimum, preferred and flexible are settled separately. A negative value is unset and
        // claims no priority, so a lower source can still supply it. At priority 1 a minimum of 50
        // beats 80 at priority 0; at equal priority the larger wins.
        auto merge = [p](float value, float& slot, int& prio) {
            if (value < 0) return;
            if (p > prio)
                slot = value, prio = p;
            else if (p == prio)
                slot = std::max(slot, value);
        };
        merge(source->MinSize(axis), out.min, prioMin);
        merge(source->PreferredSize(axis), out.preferred, prioPref);
        merge(source->FlexibleSize(axis), out.flexible, prioFlex);
    }
    out.preferred = std::max(out.preferred, out.min);
    return out;
}

bool LayoutElement::SourceInputsChanged() {
    return RememberInputs(seenInputs, inputsSeen,
                          {ignoreLayout ? 1.0f : 0.0f, minWidth, minHeight, preferredWidth, preferredHeight,
                           flexibleWidth, flexibleHeight});
}

bool TakesPartInLayout(const Node* node) {
    if (!node->ActiveSelf()) return false;
    if (auto* e = node->GetComponent<LayoutElement>(); e && e->Enabled() && e->ignoreLayout) return false;
    return true;
}

}  // namespace engine
