/*
 * Accepts connections on one thread and hands each to a thread of its own, which reads the
 * request, looks up its path and sends the scripted answer. Routes and the thread list share one
 * mutex, while the stop flag and request counter are atomic. Routes can be set while the server
 * runs.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: each path answers with a scripted status (and headers);
// "hang" paths never answer. One thread per connection; everything stops with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LocalHttpServer {
public:
    struct Route {
        int status = 200;
        // Each header needs its own closing \r\n, because Content-Length is appended directly
        // after this text.
        std::string extraHeaders;  // "Location: /x\r\n"
        std::string body;
        bool hang = false;
    };

    LocalHttpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reads back, so servers
        // in parallel tests do not collide.
        address.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, once the listener and port are ready.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~LocalHttpServer() {
        // Set first so hanging connections leave their wait loop; shutdown then wakes the blocked
        // accept. Joining the acceptor before taking the list means no further connection can be
        // added to it.
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        // Join outside the lock: a connection that has just been accepted still takes it to read its route.
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (auto& t : connections) t.join();
    }

    void SetRoute(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }
    int RequestCount() const { return requests_; }

    // A port on which nothing listens (bound, then closed).
    static int ClosedPort() {
        // The socket is bound but never listens, and is closed before the port number is returned.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

private:
    void AcceptLoop() {
        while (!stopping_) {
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) break;
            std::lock_guard lock(mutex_);
            // Finished threads stay in the list until the destructor joins them.
            connections_.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client) {
        std::string request;
        char buffer[2048];
        // Reads up to the blank line that ends the headers; a closed connection or an error ends
        // the loop early.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // Counted before the route lookup, so hanging and unknown paths count too.
        ++requests_;
        // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, giving "/a". If nothing was
        // received, npos + 1 wraps to 0 and the path is empty.
        size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        Route route;
        {
            std::lock_guard lock(mutex_);
            auto it = routes_.find(path);
            // The route is copied so the lock is free before a hang or a send; holding it would
            // block every other connection.
            if (it != routes_.end()) route = it->second;
            else route.status = 404;
        }
        if (route.hang) {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            std::string response = "HTTP/1.1 " + std::to_string(route.status) + " Scripted\r\n" + route.extraHeaders +
                                   "Content-Length: " + std::to_string(route.body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + route.body;
            // MSG_NOSIGNAL turns a client that has already left into a failed send, where SIGPIPE
            // would end the test program.
            send(client, response.data(), response.size(), MSG_NOSIGNAL);
        }
        close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::map<std::string, Route> routes_;
};

}  // namespace testing_support
