// What the story fuzz targets do with a database that loaded: every package loaded, and the flow
// player started on the first objects and walked a few steps, reading the texts and features of
// where it stops. Nothing may crash, hang or leak.
#pragma once

#include "dialogue/FlowPlayer.h"

#include <cstddef>
#include <string>

inline void WalkStory(dialogue::ArticyDatabase& db) {
    for (const std::string& p : db.GetPackagesNames()) db.LoadPackage(p);
    dialogue::ArticyFlowPlayer player(db);
    int started = 0;
    for (const auto& obj : db.Objects()) {
        if (++started > 8) break;
        player.StartOn(obj.get());
        for (int step = 0; step < 16 && !player.AvailableBranches().empty(); ++step) {
            const auto& branches = player.AvailableBranches();
            player.Play(branches[static_cast<std::size_t>(step) % branches.size()]);
        }
        if (auto* f = player.CurrentObject() ? player.CurrentObject()->As<dialogue::DialogueFragment>() : nullptr) {
            (void)f->Text();
            (void)f->MenuText();
            if (const dialogue::TemplateRecord t = f->GetTemplate()) {
                for (dialogue::FeatureKind kind : t.Features()) {
                    const dialogue::Feature* feature = t.FindFeature(kind);
                    for (const auto& prop : feature->Schema().Properties()) (void)feature->getProp(prop.name);
                }
            }
        }
    }
    db.GetGlobalVariables().ResetToDefaults();
}
