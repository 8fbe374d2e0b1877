// Fuzz target: any bytes as a story export. Loading must fail cleanly or give a database that the
// flow player can walk without crashing, hanging or leaking.
#include "dialogue/FlowPlayer.h"
#include "dialogue/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Drives one flow player through a database loaded from the input bytes: from each of the first
// eight objects it takes up to 16 branches, then reads the texts and feature properties where the
// player rests. The values read are thrown away, so only a crash, a hang or a leak can show a
// failure. The two limits keep the run short when a story loops.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        dialogue::SetLogSink([](dialogue::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    dialogue::LoadResult r = dialogue::ArticyDatabase::LoadFromString(text, "fuzz");
    if (!r) return 0;
    dialogue::ArticyDatabase& db = *r.database;
    for (const std::string& p : db.GetPackagesNames()) db.LoadPackage(p);
    dialogue::ArticyFlowPlayer player(db);
    int started = 0;
    for (const auto& obj : db.Objects()) {
        if (++started > 8) break;
        player.StartOn(obj.get());
        // The index rotates with the step: among 3 branches, steps 0 to 3 take 0, 1, 2 and 0
        // again. Testing for an empty list first keeps the modulo from dividing by zero.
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
    return 0;
}
