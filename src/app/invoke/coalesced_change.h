#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/desktop/main_loop.h"
#include "util/error.h"

namespace kelo {

// A change that costs the main thread dearly, which pages may ask for as often as they like: it is made with
// the latest value asked for, at most once per `interval`, and not at all when it would change nothing. Every
// request is answered once a value at least as new as its own is in place (or failed to be). Main thread only.
template <class Value>
class CoalescedChange {
public:
    using Apply = std::function<Status(const Value&)>;
    using Done = std::function<void(Status)>;

    CoalescedChange(MainLoop& loop, std::chrono::milliseconds interval, Apply apply)
        : loop_(loop), interval_(interval), apply_(std::move(apply)) {}

    void request(Value value, Done done) {
        wanted_ = std::move(value);
        waiting_.push_back(std::move(done));
        if (busy_) return;
        busy_ = true;
        loop_.post([this] { make(); });
    }

private:
    void make() {
        std::vector<Done> answered = std::exchange(waiting_, {});
        if (made_ == wanted_) {
            busy_ = false;
            for (const Done& done : answered) done({});
            return;
        }
        const Status outcome = apply_(wanted_);
        if (outcome.ok()) made_ = wanted_;
        for (const Done& done : answered) done(outcome);
        // Whatever comes meanwhile waits for the interval and is made once, with the latest value.
        loop_.run_after(interval_, [this] {
            if (waiting_.empty()) busy_ = false;
            else make();
        });
    }

    MainLoop& loop_;
    const std::chrono::milliseconds interval_;
    const Apply apply_;
    Value wanted_{};
    std::optional<Value> made_;
    std::vector<Done> waiting_;
    bool busy_ = false;
};

}  // namespace kelo
