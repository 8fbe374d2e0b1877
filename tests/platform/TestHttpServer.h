// A tiny HTTP/1.1 server on 127.0.0.1 for tests, on its own thread. Each path is given a behaviour:
// an answer (status and body), an answer held back until Release(path), or a connection closed with no
// answer at all. Unknown paths answer 404. Also a main-thread queue the tests pump while they wait for
// web callbacks, without sleeping.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/MainThreadQueue.h"

namespace testing_support {

class TestHttpServer {
public:
    enum class Mode { Answer, Hold, Hang, Close, Truncate };
    struct Route {
        Mode mode = Mode::Answer;
        int status = 200;
        std::string body;
    };

    TestHttpServer() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 64);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~TestHttpServer() {
        stopping = true;
        {
            std::lock_guard lock(mutex);
            released.clear();
        }
        changed.notify_all();
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        acceptor.join();
        for (auto& t : handlers) t.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    void Answer(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Answer, status, std::move(body)};
    }
    // The answer is sent only after Release(path).
    void Hold(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Hold, status, std::move(body)};
    }
    // The request is read and never answered (until the server stops).
    void Hang(const std::string& path) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Hang, 0, {}};
    }
    // The connection is closed without a word.
    void Close(const std::string& path) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Close, 0, {}};
    }
    // The answer promises twice the body's length and the connection closes after the body.
    void Truncate(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Truncate, status, std::move(body)};
    }
    void Release(const std::string& path) {
        {
            std::lock_guard lock(mutex);
            released.insert(path);
        }
        changed.notify_all();
    }
    // Paths in the order requests arrived.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex);
        return requests;
    }
    // Waits (without a time limit of its own beyond `seconds`) until `count` requests have arrived.
    bool WaitForRequests(size_t count, int seconds = 30) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return requests.size() >= count; });
    }

private:
    void AcceptLoop() {
        while (!stopping) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (stopping) return;
                continue;
            }
            handlers.emplace_back([this, client] { Handle(client); });
        }
    }

    void Handle(int client) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Route route{Mode::Answer, 404, "not found"};
        {
            std::lock_guard lock(mutex);
            requests.push_back(path);
            if (auto it = routes.find(path); it != routes.end()) route = it->second;
        }
        changed.notify_all();
        if (route.mode == Mode::Hold || route.mode == Mode::Hang) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping.load() || (route.mode == Mode::Hold && released.count(path)); });
        }
        if (route.mode == Mode::Answer || route.mode == Mode::Truncate || (route.mode == Mode::Hold && !stopping)) {
            const size_t promised = route.body.size() * (route.mode == Mode::Truncate ? 2 : 1);
            const std::string reply =
                "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Type: text/plain\r\n" +
                "Content-Length: " + std::to_string(promised) + "\r\nConnection: close\r\n\r\n" + route.body;
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> handlers;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Route> routes;
    std::set<std::string> released;
    std::vector<std::string> requests;
};

// A main-thread queue that wakes the waiting test when something is posted.
class PumpedQueue {
public:
    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> action) {
            queue.Post(std::move(action));
            {
                std::lock_guard lock(mutex);
                ++posted;
            }
            cv.notify_all();
        };
    }
    // Runs posted actions on this (the test's) thread until `done` holds or `seconds` pass; false on time-out.
    bool RunUntil(const std::function<bool()>& done, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            {
                std::unique_lock lock(mutex);
                if (!cv.wait_until(lock, deadline, [&] { return posted > ran; })) return false;
                ran = posted;
            }
            queue.RunPending();
        }
        return true;
    }
    // Runs whatever has been posted so far.
    size_t RunPending() { return queue.RunPending(); }

private:
    engine::MainThreadQueue queue;
    std::mutex mutex;
    std::condition_variable cv;
    size_t posted = 0, ran = 0;
};

}  // namespace testing_support
