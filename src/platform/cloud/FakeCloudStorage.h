// FakeCloudStorage: a scriptable cloud for tests. Files live in memory; every operation waits until
// the test lets it finish (`Complete`), so tests see the in-between states, or finishes on the next
// `Complete` call with an injected failure (`FailNext`). Answers go through the poster like real ones.
//
//     auto cloud = std::make_shared<platform::FakeCloudStorage>(post);
//     cloud->files["saves/u1_nss.save"] = {bytes, {{"hc", "3"}, 1700000000000}};
//     ... game code asks ...
//     cloud->FailNext({platform::CloudErrorCode::QuotaExceeded, "507 Insufficient Storage"});
//     cloud->CompleteAll();
#pragma once

#include "platform/cloud/CloudStorage.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace platform {

class FakeCloudStorage final : public ICloudStorage {
public:
    struct File {
        std::vector<uint8_t> bytes;
        CloudMetadata metadata;
    };

    explicit FakeCloudStorage(CloudPoster post = {}) : post(std::move(post)) {}

    void GetMetadata(const std::string& path, CloudCallback done) override {
        Queue("metadata " + path, [this, path] {
            auto it = files.find(path);
            if (it == files.end()) return CloudAnswer::Fail(CloudErrorCode::NotFound, "Object does not exist");
            CloudAnswer a;
            a.ok = true;
            a.metadata = it->second.metadata;
            return a;
        }, std::move(done));
    }
    void GetBytes(const std::string& path, size_t maxBytes, CloudCallback done) override {
        Queue("get " + path, [this, path, maxBytes] {
            auto it = files.find(path);
            if (it == files.end()) return CloudAnswer::Fail(CloudErrorCode::NotFound, "Object does not exist");
            if (it->second.bytes.size() > maxBytes) return CloudAnswer::Fail(CloudErrorCode::TooLarge, "too large");
            CloudAnswer a;
            a.ok = true;
            a.bytes = it->second.bytes;
            return a;
        }, std::move(done));
    }
    void PutBytes(const std::string& path, std::vector<uint8_t> bytes, std::map<std::string, std::string> custom,
                  CloudCallback done) override {
        Queue("put " + path, [this, path, bytes = std::move(bytes), custom = std::move(custom)] {
            File& f = files[path];
            f.bytes = bytes;
            f.metadata.custom = custom;
            f.metadata.updatedMs = ++clockMs;
            CloudAnswer a;
            a.ok = true;
            a.metadata = f.metadata;
            return a;
        }, std::move(done));
    }
    void Delete(const std::string& path, CloudCallback done) override {
        Queue("delete " + path, [this, path] {
            if (files.erase(path) == 0) return CloudAnswer::Fail(CloudErrorCode::NotFound, "Object does not exist");
            CloudAnswer a;
            a.ok = true;
            return a;
        }, std::move(done));
    }
    std::string Describe() const override { return "fake cloud"; }

    // The next operation to complete fails with `error` instead (nothing changes in `files`).
    void FailNext(std::optional<CloudError> error) { failures.push_back(std::move(error)); }
    // The next operation of that kind ("metadata", "get", "put", "delete") fails with `error`.
    void FailNextOf(std::string kind, std::optional<CloudError> error) {
        kindFailures.push_back({std::move(kind), std::move(error)});
    }
    void SetPoster(CloudPoster poster) { post = std::move(poster); }
    // Every operation completes as soon as it is asked for (its answer still goes through the poster).
    bool autoComplete = false;
    // Completes the oldest waiting operation; false when none waits.
    bool Complete() {
        if (pending.empty()) return false;
        Pending p = std::move(pending.front());
        pending.pop_front();
        CloudAnswer answer;
        auto kindFailure = std::find_if(kindFailures.begin(), kindFailures.end(), [&](const auto& f) {
            return p.what.rfind(f.first + " ", 0) == 0;
        });
        if (kindFailure != kindFailures.end()) {
            answer.error = std::move(kindFailure->second);
            kindFailures.erase(kindFailure);
        } else if (!failures.empty()) {
            answer.error = std::move(failures.front());
            failures.pop_front();
        } else {
            answer = p.work();
        }
        if (!p.done) return true;
        if (post)
            post([done = std::move(p.done), answer = std::move(answer)] { done(answer); });
        else
            p.done(answer);
        return true;
    }
    int CompleteAll() {
        int n = 0;
        while (Complete()) ++n;
        return n;
    }
    size_t Waiting() const { return pending.size(); }

    std::map<std::string, File> files;
    // Every operation asked for, in order ("put saves/u1_nss.save").
    std::vector<std::string> requested;
    // The fake storage's clock: each upload's updated time is one millisecond after the last.
    int64_t clockMs = 1700000000000;

private:
    struct Pending {
        std::string what;
        std::function<CloudAnswer()> work;
        CloudCallback done;
    };
    void Queue(std::string what, std::function<CloudAnswer()> work, CloudCallback done) {
        requested.push_back(what);
        pending.push_back({std::move(what), std::move(work), std::move(done)});
        if (autoComplete) Complete();
    }
    CloudPoster post;
    std::deque<Pending> pending;
    std::deque<std::optional<CloudError>> failures;
    std::deque<std::pair<std::string, std::optional<CloudError>>> kindFailures;
};

}  // namespace platform
