#pragma once

// What the document server benchmarks share: a server process on a fresh schema with open
// rules, the devices' remote stores (direct, or through the delay relay), manual timing of
// samples and their report in milliseconds and in round trips.
#include "docdb_bench_support.h"
#include "remote_delay_proxy.h"

#include "platform/docdb/remote/remote_document_store.h"
#include "platform/docdb/remote/remote_link.h"
#include "support/document_server_process.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace benchsupport {

inline bool skipWithoutDocumentServer(benchmark::State &state)
{
    const QString unavailable = testsupport::DocumentServerProcess::unavailableReason();
    if (unavailable.isEmpty())
        return false;
    state.SkipWithError(unavailable.toUtf8().constData());
    return true;
}

// One orvanel_server and the way devices reach it: directly, or through the relay when a
// one-way delay is asked for.
class RemoteBenchServer {
public:
    explicit RemoteBenchServer(std::chrono::milliseconds oneWayDelay = {})
        : m_server(openRules())
    {
        if (oneWayDelay.count() > 0)
            m_proxy.emplace(m_server.port(), oneWayDelay);
    }

    // A server of its own on schemas kept after it (written by an earlier process, so that
    // the server's memory holds nothing of the writing), devices reaching it through a relay
    // without delay that counts the bytes sent to them.
    explicit RemoteBenchServer(const QString &keptSchema)
        : m_server(openRules(keptSchema))
    {
        m_proxy.emplace(m_server.port(), std::chrono::milliseconds(0));
    }

    QUrl deviceUrl() const { return m_proxy ? m_proxy->url() : m_server.url(); }
    const testsupport::DocumentServerProcess &process() const { return m_server; }
    // Bytes the server sent to the devices so far (0 without a relay).
    qint64 bytesToDevices() const { return m_proxy ? m_proxy->bytesToDevices() : 0; }

    // A device's store with a cache folder of its own, once its link is connected (a store
    // starts offline, where transactions are refused).
    std::shared_ptr<docdb::DocumentStore> device()
    {
        auto folder = std::make_shared<QTemporaryDir>();
        m_cacheFolders.push_back(folder);
        docdb::remote::LinkOptions link;
        link.url = deviceUrl();
        docdb::remote::RemoteStoreOptions options;
        options.link = std::make_shared<docdb::remote::RemoteLink>(link);
        options.serverUrl = deviceUrl();
        options.cacheFolder = folder->path();
        auto store = std::make_shared<docdb::remote::RemoteDocumentStore>(options);
        LoopWait connected([&] { return options.link->isConnected(); });
        const QMetaObject::Connection watch = QObject::connect(
            options.link.get(), &docdb::remote::RemoteLink::connected, options.link.get(), [&] { connected.check(); });
        const bool reached = connected.wait(30000);
        QObject::disconnect(watch);
        if (!reached)
            throw std::runtime_error("a device could not reach the document server");
        turnLoopFor(20); // the store's own answer to the connection runs first
        return store;
    }

private:
    static testsupport::DocumentServerProcess::Options openRules(const QString &keptSchema = {})
    {
        testsupport::DocumentServerProcess::Options options;
        options.openRules = true;
        options.keptSchema = keptSchema;
        return options;
    }

    testsupport::DocumentServerProcess m_server;
    std::optional<RemoteDelayProxy> m_proxy;
    std::vector<std::shared_ptr<QTemporaryDir>> m_cacheFolders;
};

// Samples in milliseconds reported beside the target the issue sets, in round trips of
// the relay (2 x the one-way delay) when there is one.
inline void reportLatency(benchmark::State &state, const std::vector<double> &ms, std::chrono::milliseconds oneWayDelay,
                          double targetMs)
{
    const double p50 = percentile(ms, 0.5);
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
    state.counters["samples"] = double(ms.size());
    if (oneWayDelay.count() > 0) {
        const double roundTripMs = 2.0 * double(oneWayDelay.count());
        state.counters["rtt_ms"] = roundTripMs;
        state.counters["p50_round_trips"] = p50 / roundTripMs;
    }
    if (targetMs > 0)
        state.counters["target_ms"] = targetMs;
}

} // namespace benchsupport
