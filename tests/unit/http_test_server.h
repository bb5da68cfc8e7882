/*
 * Runs loopback TCP servers on background threads so HTTP client tests have a real peer.
 * listen_on_loopback binds and listens, then reports the port the kernel actually gave.
 * HttpTestServer handles one connection at a time: it reads the request head, records it under the
 * mutex, and sends the handler's reply with Connection: close. It can also cut that reply short or
 * hold the socket open until destruction. HoldingServer keeps every connection open without
 * answering until release() closes them, and tracks counts under its mutex. Both destructors set a
 * stop flag and shut the listener down, so the thread blocked in accept returns and can be joined.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelo::test {

// A listening socket on 127.0.0.1:`port` (a free port for 0), and the port it got.
inline int listen_on_loopback(int port, int backlog, int& listener) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    ::listen(listener, backlog);
    return ntohs(address.sin_port);
}

// A real HTTP/1.1 server on 127.0.0.1, one connection at a time, closed after each answer.
class HttpTestServer {
public:
    struct Request {
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
    };
    struct Response {
        std::string head;  // status line and header lines, without the blank line
        std::string body;
        bool cut = false;   // drop the connection part-way through the body
        bool hold = false;  // then keep the connection open, silent, until the server stops
    };
    using Handler = std::function<Response(const Request&)>;

    // On `port`, or on a free one.
    explicit HttpTestServer(Handler handler, int port = 0) : handler_(std::move(handler)) {
        port_ = listen_on_loopback(port, 16, listener_);
        thread_ = std::thread([this] { serve(); });
    }
    // Each destructor step needs the one before it. stopping_ is set under the mutex before
    // notify_all, so a serve thread waiting on a held connection cannot miss the wakeup. The
    // listener is shut down next so a blocked accept fails, and only then is the thread joined.
    ~HttpTestServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    std::vector<Request> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    static Response ok(std::string body) {
        // Content-Length always announces the full body, so when the response has cut set, the
        // client receives fewer bytes than promised.
        return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()), std::move(body)};
    }
    static Response redirect(int status, const std::string& location) {
        // The reason phrase is "Moved" whatever the status number, and the empty body is declared
        // with Content-Length 0.
        return {"HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location + "\r\nContent-Length: 0", ""};
    }

private:
    void serve() {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            // After the destructor shuts the listener, accept fails here and the loop goes back to
            // recheck stopping_.
            if (client < 0) continue;
            std::string data;
            char buffer[4096];
            // Reading stops at the blank line ending the headers, so any request body is never
            // read.
            while (data.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0) break;
                data.append(buffer, static_cast<std::size_t>(got));
            }
            Request request;
            const auto line_end = data.find("\r\n");
            // The path is the text between the first two spaces; for example "GET /a?b HTTP/1.1"
            // gives "/a?b".
            const auto first = data.find(' '), second = data.find(' ', first + 1);
            if (first != std::string::npos && second != std::string::npos) request.path = data.substr(first + 1, second - first - 1);
            for (std::size_t at = line_end + 2; at < data.size();) {
                const auto end = data.find("\r\n", at);
                // An empty line (end == at) marks the end of the header block.
                if (end == std::string::npos || end == at) break;
                const std::string line = data.substr(at, end - at);
                const auto colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string name = line.substr(0, colon);
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    // A repeated header name keeps only its last value.
                    request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
                }
                at = end + 2;
            }
            {
                const std::lock_guard lock(mutex_);
                // The request is recorded before the handler runs, so requests() already shows it
                // while the handler is working.
                requests_.push_back(request);
            }
            const Response response = handler_(request);
            std::string out = response.head + "\r\nConnection: close\r\n\r\n";
            // With cut set, only the first half of the body is sent; a 10-byte body sends 5.
            out += response.cut ? response.body.substr(0, response.body.size() / 2) : response.body;
            for (std::size_t sent = 0; sent < out.size();) {
                // MSG_NOSIGNAL keeps a peer that closed early from raising SIGPIPE. The loop
                // resends whatever a partial send left over.
                const ssize_t wrote = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                sent += static_cast<std::size_t>(wrote);
            }
            if (response.hold) {
                // Holding blocks the only serve thread, so no later connection is accepted until
                // the server is destroyed.
                std::unique_lock lock(mutex_);
                stopped_.wait(lock, [this] { return stopping_.load(); });
            }
            ::close(client);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// A server on 127.0.0.1 that takes every connection and answers none until released; from
// then on it closes each connection unanswered. It counts how many were open at once.
class HoldingServer {
public:
    HoldingServer() {
        port_ = listen_on_loopback(0, 128, listener_);
        thread_ = std::thread([this] { serve(); });
    }
    ~HoldingServer() {
        // The thread is joined before release(), so no accept can add a socket after the held ones
        // are closed.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        release();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::size_t open() const {
        const std::lock_guard lock(mutex_);
        return held_.size();
    }
    std::size_t most_open() const {
        const std::lock_guard lock(mutex_);
        return most_;
    }
    std::size_t accepted() const {
        const std::lock_guard lock(mutex_);
        return accepted_;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        // released_ makes serve close every later connection straight away instead of holding it.
        released_ = true;
        for (const int client : held_) ::close(client);
        held_.clear();
    }

private:
    void serve() {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            // The lock covers the counters and held_ together, so open(), most_open() and
            // accepted() each read a consistent value.
            const std::lock_guard lock(mutex_);
            ++accepted_;
            if (released_) {
                ::close(client);
                continue;
            }
            held_.push_back(client);
            // most_ is a high-water mark. Closing held sockets through release() lowers open() but
            // never most_.
            most_ = std::max(most_, held_.size());
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<int> held_;
    std::size_t most_ = 0;
    std::size_t accepted_ = 0;
    bool released_ = false;
    std::thread thread_;
};

}  // namespace kelo::test
