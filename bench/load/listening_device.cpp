/*
 * Simulated devices listen on one query apiece and note when numbered changes reach them. A group
 * starts its devices as a chain, where the answer to one listen request starts the next device.
 * Arrival times stay in the device, while the counts go to a tally shared between threads.
 */
#include "listening_device.h"

#include "load_clock.h"

#include "platform/docdb/wire/wire_codec.h"

#include <QTextStream>

namespace load {

ListeningDevice::ListeningDevice(int changes, DeviceTally &tally, QObject *parent)
    : QObject(parent), m_client(this), m_tally(tally), m_arrivalsNs(size_t(changes), -1)
{
    m_client.onPush([this](const QCborMap &push) { receivePush(push); });
    m_client.onFailure([this](const QString &what) {
        // fetch_add returns the count before this failure, so the first five across all devices
        // sharing the tally are printed and later ones only counted.
        if (m_tally.failures.fetch_add(1) < 5)
            QTextStream(stderr) << "device: " << what << Qt::endl;
    });
}

void ListeningDevice::start(const QUrl &url, const docdb::Query &query, std::function<void()> listening)
{
    m_client.open(url, [this, query, listening = std::move(listening)] {
        const QCborMap arguments{{QStringLiteral("listen"), 1}, {QStringLiteral("query"), docdb::wire::encodeQuery(query)}};
        m_client.request(QStringLiteral("listen"), arguments, [this, listening](const QCborMap &answer) {
            if (okValue(answer, [this](const QString &what) {
                    m_tally.failures.fetch_add(1);
                    QTextStream(stderr) << "listen: " << what << Qt::endl;
                }).isUndefined())
                return;
            m_tally.listening.fetch_add(1);
            listening();
        });
    });
}

void ListeningDevice::receivePush(const QCborMap &push)
{
    // Taken before decoding, so that cost stays out of the latency; the documents of one push
    // share this time.
    const qint64 arrived = steadyNs();
    if (push.value(QStringLiteral("push")).toString() != QLatin1String("docs")) {
        m_tally.failures.fetch_add(1);
        QTextStream(stderr) << "listener refused: "
                            << docdb::wire::decodeError(push.value(QStringLiteral("error"))).toText() << Qt::endl;
        return;
    }
    for (const auto &document : docdb::wire::decodeDocuments(push.value(QStringLiteral("docs")))) {
        if (!document.data)
            continue;
        const qint64 change = document.data->value(QStringLiteral("loadChange")).toInteger(-1);
        // With 200 changes, numbers 0 to 199 are accepted; a missing number reads as -1, and a
        // repeat finds its slot already filled.
        if (change < 0 || change >= qint64(m_arrivalsNs.size()) || m_arrivalsNs[size_t(change)] >= 0)
            continue;
        m_arrivalsNs[size_t(change)] = arrived;
        // The release half makes the slot written above visible to the main thread once its
        // acquire load sees this count.
        m_tally.changesReceived.fetch_add(1, std::memory_order_acq_rel);
    }
}

DeviceGroup::DeviceGroup(int devices, int changes, DeviceTally &tally)
{
    for (int i = 0; i < devices; ++i)
        m_devices.push_back(new ListeningDevice(changes, tally, this));
}

void DeviceGroup::start(const QUrl &url, const std::vector<docdb::Query> &queries)
{
    startNext(url, queries, 0);
}

void DeviceGroup::startNext(const QUrl &url, const std::vector<docdb::Query> &queries, size_t index)
{
    // Ends the chain. A device whose listen request fails does not call back, so the devices after
    // it are not started.
    if (index >= m_devices.size())
        return;
    m_devices[index]->start(url, queries[index], [this, url, queries, index] { startNext(url, queries, index + 1); });
}

} // namespace load
