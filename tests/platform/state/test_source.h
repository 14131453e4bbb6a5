/*
 * Gives tests a stream whose events they push by hand. Subscribing files the sink under a fresh id
 * in a shared block, add and addError reach the sinks filed at that moment, and ending the
 * registration removes the id.
 */
#pragma once

#include "platform/state/stream.h"

#include <map>
#include <memory>
#include <vector>

// A hand-fed stream source that counts its live subscriptions and keeps every
// sink it was given, so tests can push late, as a slow real source would.
template <typename T>
class TestSource {
public:
    state::Stream<T> stream()
    {
        // The lambdas hold the shared block and not this, so streams and registrations may outlive
        // the TestSource.
        auto shared = m_shared;
        return state::Stream<T>([shared](state::StreamSink<T> sink) {
            const int id = shared->nextId++;
            shared->live.emplace(id, sink);
            shared->everySink.push_back(sink);
            return docdb::ListenerRegistration([shared, id] { shared->live.erase(id); });
        });
    }
    void add(const T &value) const
    {
        for (const auto &sink : liveSinks())
            sink.add(value);
    }
    template <typename E>
    void addError(E error) const
    {
        for (const auto &sink : liveSinks())
            sink.addError(error);
    }
    int liveSubscriptions() const { return int(m_shared->live.size()); }
    const std::vector<state::StreamSink<T>> &everySink() const { return m_shared->everySink; }

private:
    // Returns a copy because a receiver may cancel during add, and erasing from live would break a
    // loop over the map itself.
    std::vector<state::StreamSink<T>> liveSinks() const
    {
        std::vector<state::StreamSink<T>> sinks;
        for (const auto &entry : m_shared->live)
            sinks.push_back(entry.second);
        return sinks;
    }
    struct Shared {
        int nextId = 0;
        std::map<int, state::StreamSink<T>> live;
        std::vector<state::StreamSink<T>> everySink;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
