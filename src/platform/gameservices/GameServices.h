// Game services: the local player's sign-in and achievements. This platform has no game-services
// console: the local service signs the desktop user in and keeps unlocked achievements, with the
// date each was first unlocked, in the data directory ("achievements.json").
//
//     platform::LocalGameServices services({.file = dataDir + "/achievements.json", .post = post});
//     services.Authenticate([](bool ok, const std::string& error) { ... });
//     services.ReportProgress("ach_journal_three", 100.0, [](bool ok) { ... });
//
// Completions arrive later through `post` (the main-thread queue). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct UnlockedAchievement {
    std::string id;
    std::string unlockedAt;  // ISO 8601, UTC
};

class IGameServices {
public:
    virtual ~IGameServices() = default;
    virtual void Authenticate(std::function<void(bool success, const std::string& error)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string UserName() const = 0;
    // Progress 100 unlocks; reporting an unlocked one again keeps its first date.
    virtual void ReportProgress(const std::string& id, double progress, std::function<void(bool success)> done) = 0;
    virtual std::vector<UnlockedAchievement> Unlocked() const = 0;
};

struct LocalGameServicesOptions {
    std::string file;                                 // empty: kept for this run only
    std::string userName;                             // empty: none (local achievements)
    std::function<void(std::function<void()>)> post;  // empty: completions run at once
};

class LocalGameServices final : public IGameServices {
public:
    explicit LocalGameServices(LocalGameServicesOptions options);
    void Authenticate(std::function<void(bool, const std::string&)> done) override;
    bool IsAuthenticated() const override { return authenticated; }
    std::string UserName() const override { return userName; }
    void ReportProgress(const std::string& id, double progress, std::function<void(bool)> done) override;
    std::vector<UnlockedAchievement> Unlocked() const override { return unlocked; }

private:
    void Later(std::function<void()> action);
    bool Store();

    LocalGameServicesOptions options;
    std::string userName;
    bool authenticated = false;
    std::vector<UnlockedAchievement> unlocked;
};

}  // namespace platform
