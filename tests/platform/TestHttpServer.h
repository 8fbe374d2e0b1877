// A tiny HTTP/1.1 server on 127.0.0.1 for tests, on its own thread. Each path is given a behaviour:
// an answer (status and body), an answer held back until Release(path), or a connection closed with no
// answer at all. Unknown paths answer 404. An answer may carry an ETag: a request whose If-None-Match
// names it gets 304 with no body. Every request is kept whole (method, headers, body). Also a main-thread queue the tests pump while they wait for
// web callbacks, without sleeping.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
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
        std::string etag = {};
        // Extra header lines, each ending in "\r\n".
        std::string headers = {};
    };
    struct Received {
        std::string method;
        std::string path;
        std::string headers;  // the raw header lines
        std::string body;
        // The value of a header (case-insensitive name), empty when absent.
        std::string Header(const std::string& name) const {
            std::string lowerHeaders = Lower(headers), key = "\r\n" + Lower(name) + ":";
            size_t at = lowerHeaders.find(key);
            if (at == std::string::npos) return {};
            at += key.size();
            size_t end = headers.find("\r\n", at);
            std::string value = headers.substr(at, end == std::string::npos ? std::string::npos : end - at);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            return value;
        }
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
    // An answer with an ETag (and 304 to a request that already has it).
    void AnswerWithEtag(const std::string& path, int status, std::string body, std::string etag) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Answer, status, std::move(body), std::move(etag)};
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
    // An answer with extra header lines ("Date: ...\r\n").
    void AnswerWithHeaders(const std::string& path, int status, std::string body, std::string headers) {
        std::lock_guard lock(mutex);
        routes[path] = {Mode::Answer, status, std::move(body), {}, std::move(headers)};
    }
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
    // Every request whole, in arrival order.
    std::vector<Received> ReceivedRequests() const {
        std::lock_guard lock(mutex);
        return received;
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
        Received whole;
        whole.method = request.substr(0, start - 1);
        whole.path = path;
        const size_t headerEnd = request.find("\r\n\r\n");
        whole.headers = request.substr(0, headerEnd == std::string::npos ? request.size() : headerEnd + 2);
        whole.body = headerEnd == std::string::npos ? std::string() : request.substr(headerEnd + 4);
        const std::string length = whole.Header("Content-Length");
        const size_t want = length.empty() ? 0 : static_cast<size_t>(std::stoul(length));
        while (whole.body.size() < want) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            whole.body.append(buffer, static_cast<size_t>(n));
        }
        Route route{Mode::Answer, 404, "not found"};
        {
            std::lock_guard lock(mutex);
            requests.push_back(path);
            received.push_back(whole);
            if (auto it = routes.find(path); it != routes.end()) route = it->second;
        }
        std::string extraHeaders;
        if (!route.etag.empty()) {
            extraHeaders = "ETag: " + route.etag + "\r\n";
            if (whole.Header("If-None-Match") == route.etag) {
                route.status = 304;
                route.body.clear();
            }
        }
        changed.notify_all();
        if (route.mode == Mode::Hold || route.mode == Mode::Hang) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping.load() || (route.mode == Mode::Hold && released.count(path)); });
        }
        if (route.mode == Mode::Answer || route.mode == Mode::Truncate || (route.mode == Mode::Hold && !stopping)) {
            const size_t promised = route.body.size() * (route.mode == Mode::Truncate ? 2 : 1);
            const std::string reply =
                "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Type: text/plain\r\n" + extraHeaders + route.headers +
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
    std::vector<Received> received;
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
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
