#pragma once
// Multicast events with subscription tokens. Unsubscribing (or subscribing) during a raise is safe:
// a handler removed during a raise is not called afterwards; one added is called from the next raise.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using EventToken = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Subscribe(Handler handler) {
        EventToken token = ++nextToken_;
        handlers_.push_back({token, std::move(handler)});
        return token;
    }

    void Unsubscribe(EventToken token) {
        for (auto& h : handlers_) {
            if (h.token == token) h.token = 0;
        }
        if (raising_ == 0) Compact();
    }

    void Raise(Args... args) {
        ++raising_;
        size_t count = handlers_.size();
        for (size_t i = 0; i < count; ++i) {
            if (handlers_[i].token == 0) continue;
            Handler h = handlers_[i].handler;  // the vector may grow while h runs
            h(args...);
        }
        if (--raising_ == 0) Compact();
    }

    void Clear() {
        for (auto& h : handlers_) h.token = 0;
        if (raising_ == 0) Compact();
    }

    size_t Count() const {
        size_t n = 0;
        for (auto& h : handlers_) n += h.token != 0;
        return n;
    }

private:
    struct Entry {
        EventToken token;
        Handler handler;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return e.token == 0; });
    }
    std::vector<Entry> handlers_;
    EventToken nextToken_ = 0;
    int raising_ = 0;
};

// Unsubscribes when it goes out of scope.
template <class... Args>
class Subscription {
public:
    Subscription() = default;
    Subscription(Event<Args...>& event, typename Event<Args...>::Handler handler)
        : event_(&event), token_(event.Subscribe(std::move(handler))) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept : event_(o.event_), token_(o.token_) { o.event_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            event_ = o.event_;
            token_ = o.token_;
            o.event_ = nullptr;
        }
        return *this;
    }
    ~Subscription() { Reset(); }
    void Reset() {
        if (event_) event_->Unsubscribe(token_);
        event_ = nullptr;
    }

private:
    Event<Args...>* event_ = nullptr;
    EventToken token_ = 0;
};

}  // namespace engine
