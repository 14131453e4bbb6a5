#include "honest_device.h"

#include "load_clock.h"

#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write.h"

#include <QCborArray>
#include <QTextStream>
#include <QUuid>

namespace load {

HonestDevice::HonestDevice(QUrl url, QString secret, QString path, std::chrono::milliseconds interval)
    : m_client(this), m_url(std::move(url)), m_secret(std::move(secret)), m_path(std::move(path))
{
    m_client.acceptAnyCertificate();
    m_client.onFailure([this](const QString &what) { fail(what); });
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(interval.count()));
    connect(&m_timer, &QTimer::timeout, this, &HonestDevice::round);
}

void HonestDevice::start()
{
    m_client.open(m_url, [this] {
        QCborMap resume;
        resume.insert(QLatin1String("secret"), m_secret);
        m_client.request(QStringLiteral("resume"), resume, [this](const QCborMap &answer) {
            if (okValue(answer, [this](const QString &what) { fail(what); }).isUndefined())
                return;
            m_ready = true;
            m_timer.start();
        });
    });
}

// A round late for its time starts at once after the last, never beside it.
void HonestDevice::round()
{
    m_timer.stop();
    const qint64 start = steadyNs();
    QCborMap get;
    get.insert(QLatin1String("path"), m_path);
    m_client.request(QStringLiteral("get"), get, [this, start](const QCborMap &read) {
        const auto failed = [this](const QString &what) { fail(what); };
        if (okValue(read, failed).isUndefined())
            return m_timer.start();
        const docdb::Map order{{QStringLiteral("table"), docdb::Value(QStringLiteral("T1"))},
                               {QStringLiteral("round"), docdb::Value(++m_rounds)},
                               {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()}};
        QCborMap commit;
        commit.insert(QLatin1String("commitId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        commit.insert(QLatin1String("writes"), docdb::wire::encodeWrites({docdb::Write{docdb::Write::Kind::Set, m_path, order}}));
        commit.insert(QLatin1String("preconditions"), QCborArray());
        m_client.request(QStringLiteral("commit"), commit, [this, start, failed](const QCborMap &committed) {
            if (!okValue(committed, failed).isUndefined()) {
                const std::lock_guard lock(m_mutex);
                m_roundTrips.push_back(RoundTrip{start, double(steadyNs() - start) / 1e6});
            }
            m_timer.start();
        });
    });
}

void HonestDevice::fail(const QString &what)
{
    ++m_failures;
    QTextStream(stderr) << "honest device: " << what << Qt::endl;
}

std::vector<double> HonestDevice::roundsBetween(qint64 fromNs, qint64 toNs) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<double> ms;
    for (const RoundTrip &trip : m_roundTrips) {
        if (trip.startNs >= fromNs && trip.startNs < toNs)
            ms.push_back(trip.ms);
    }
    return ms;
}

} // namespace load
