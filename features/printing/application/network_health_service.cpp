/*
 * Writes this device's presence document and reads back those of the restaurant. A refresh stores
 * the profile and device id, and the heartbeat then gathers the printer roles, writes the
 * document, publishes the local status and restarts the device reads. Each listener to the devices
 * has its own Poll, which rearms a timer after each delivered list. Status listeners share
 * m_status, which heartbeats and refused reads both replace through publish. Coroutines hold a
 * shared pointer to the service across their awaits, while timers and stream callbacks hold weak
 * ones.
 */
#include "network_health_service.h"

#include "platform/docdb/french_error_texts.h"

#include "features/printing/application/printer_service.h"

#include "core/device/device_name.h"
#include "core/session/cache_fallback_read.h"
#include "platform/docdb/cloud_error.h"

#include <QPointer>

#include <algorithm>

namespace printing {

namespace {

const QString permissionDeniedText = QStringLiteral("Firestore permission denied sur device_presence_v1.");

// Rethrows the stored error to learn its type. Only a cloud refusal gets the fixed text; the empty
// catch-all lets everything else reach the general wording below.
QString friendlyCloudError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &cloud) {
        if (cloud.code() == docdb::codes::permissionDenied)
            return permissionDeniedText;
    } catch (...) {
    }
    return docdb::userErrorText(error);
}

bool isPermissionDenied(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const docdb::CloudError &cloud) {
        return cloud.code() == docdb::codes::permissionDenied;
    } catch (...) {
        return false;
    }
}

// Takes the first non-blank of display name and username, trimmed; the email is the last resort
// and is returned as it is, even when empty.
QString userNameOf(const auth::AppUserProfile &profile)
{
    if (!profile.displayName.trimmed().isEmpty())
        return profile.displayName.trimmed();
    if (!profile.username.trimmed().isEmpty())
        return profile.username.trimmed();
    return profile.email;
}

docdb::Array roleKeys(const QList<PrinterRole> &roles)
{
    docdb::Array keys;
    for (const PrinterRole role : roles)
        keys.append(role.storageValue());
    return keys;
}

} // namespace

// The state of one device listener. The stream's registration owns it and the service keeps only a
// weak pointer, so it goes away when the listener does.
struct NetworkHealthService::Poll {
    state::StreamSink<QList<NetworkDevicePresence>> sink;
    core::Timer timer;
    // Only the newest read answers: an older one may miss a heartbeat written since.
    int generation = 0;
};

NetworkHealthService::NetworkHealthService(Collaborators collaborators) : m_(std::move(collaborators))
{
    if (!m_.clock)
        m_.clock = std::make_shared<core::SystemClock>();
    if (!m_.timers)
        m_.timers = std::make_shared<core::SystemTimerFactory>();
}

QString NetworkHealthService::collectionPath() const
{
    return QStringLiteral("restaurants/%1/%2").arg(m_.restaurantId, collectionName);
}

QCoro::Task<void> NetworkHealthService::refresh(auth::AppUserProfile profile)
{
    const auto self = shared_from_this();
    // Stored before the first await, so when two calls overlap while the id is being resolved, the
    // heartbeat uses the later profile.
    m_profile = profile;
    if (!m_deviceId) {
        // The store shares one read between concurrent callers and keeps the id.
        auto resolving = m_.deviceIds->getOrCreateDeviceId();
        m_deviceId = co_await resolving;
    }
    auto beating = sendHeartbeat();
    co_await beating;
}

QCoro::Task<void> NetworkHealthService::sendHeartbeat()
{
    // A call during a running heartbeat is dropped, not queued; its profile stays in m_profile for
    // the next one.
    if (m_heartbeatRunning || !m_profile || !m_deviceId)
        co_return;
    const auto self = shared_from_this();
    // Set before the first await, so no second heartbeat can slip in while this one is suspended.
    m_heartbeatRunning = true;
    // Copies, because another refresh may replace m_profile during the awaits below; the document
    // and the status must describe the same user.
    const QString deviceId = *m_deviceId;
    const auth::AppUserProfile profile = *m_profile;
    std::exception_ptr failure;
    try {
        auto fetching = m_.settings->fetch();
        const PrinterSettings settings = co_await fetching;
        auto detecting = m_.embedded->detectCurrentDevicePrinter();
        const std::optional<EmbeddedPrinterDevice> device = co_await detecting;

        QList<PrinterRole> hosted;
        QList<PrinterRole> lan;
        for (const PrinterRole role : PrinterRole::values) {
            const PrinterConfig &config = settings.configFor(role);
            if (!config.isConfigured())
                continue;
            // A LAN printer is listed without asking whether this device hosts it; other
            // connections count only if the printer service recognises this device as their host.
            if (config.connectionType == PrinterConnectionType::lan)
                lan.append(role);
            else if (PrinterService::isLocalEmbeddedHost(config, device, deviceId))
                hosted.append(role);
        }
        QString model;
        if (device) {
            const QString fromModel = device->model ? device->model->trimmed() : QString();
            model = !fromModel.isEmpty() ? fromModel : device->modelName.value_or(QString()).trimmed();
        }
        QString label;
        // The label prefers the host name set for the first hosted role, in the order of
        // PrinterRole::values, then the printer model, then a name derived from the device id.
        const QString hostName = hosted.isEmpty() ? QString()
                                                  : settings.configFor(hosted.first()).hostDeviceName.value_or(QString()).trimmed();
        if (!hostName.isEmpty())
            label = hostName;
        else if (!model.isEmpty())
            label = model;
        else
            label = core::deviceName(deviceId);

        const QDateTime now = m_.clock->now();
        const QString userName = userNameOf(profile);
        const QString jobTitle = profile.jobTitle.trimmed();
        // updatedAt is stamped by the server, so devices are compared by one clock; localUpdatedAt
        // records this device's own. An unknown model is written as empty text here but becomes
        // nullopt in the status.
        auto writing = m_.store->merge(
            collectionPath() + QLatin1Char('/') + deviceId,
            {{QStringLiteral("deviceId"), deviceId},
             {QStringLiteral("deviceLabel"), label},
             {QStringLiteral("userUid"), profile.uid},
             {QStringLiteral("userName"), userName},
             {QStringLiteral("userJobTitle"), jobTitle},
             {QStringLiteral("hostedPrinterRoles"), roleKeys(hosted)},
             {QStringLiteral("lanPrinterRoles"), roleKeys(lan)},
             {QStringLiteral("appVersionName"), m_.versionName},
             {QStringLiteral("appBuildNumber"), qint64(m_.buildNumber)},
             {QStringLiteral("appVersionLabel"), m_.versionName + QLatin1Char('+') + QString::number(m_.buildNumber)},
             {QStringLiteral("hasEmbeddedPrinter"), device.has_value()},
             {QStringLiteral("embeddedModel"), model},
             {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
             {QStringLiteral("localUpdatedAt"), now.toString(Qt::ISODateWithMs)}});
        co_await writing;

        // Starts from a fresh status, so the error message of an earlier failure disappears.
        NetworkHealthLocalStatus status;
        status.deviceId = deviceId;
        status.deviceLabel = label;
        status.userName = userName;
        status.userJobTitle = jobTitle;
        status.appVersionName = m_.versionName;
        status.appBuildNumber = m_.buildNumber;
        status.hostedPrinterRoles = hosted;
        status.lanPrinterRoles = lan;
        status.hasEmbeddedPrinter = device.has_value();
        status.embeddedModel = model.isEmpty() ? std::nullopt : std::optional<QString>(model);
        status.updatedAt = now;
        publish(status);
        // Must follow the awaited write, or the new read could miss this heartbeat.
        readDevicesAgain();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Starts from the last status, so the roles, label and time of the last success stay
        // visible beside the error.
        NetworkHealthLocalStatus status = m_status;
        status.deviceId = deviceId;
        if (status.deviceLabel.isEmpty())
            status.deviceLabel = QStringLiteral("Appareil");
        status.errorMessage = friendlyCloudError(failure);
        publish(status);
    }
    // Reached after success and failure alike, since the catch above stores the error instead of
    // letting it leave; otherwise later heartbeats would be dropped.
    m_heartbeatRunning = false;
}

QCoro::Task<QList<NetworkDevicePresence>> NetworkHealthService::fetchDevices()
{
    auto reading = core::readWithCacheFallback(*m_.store, docdb::Query{collectionPath()});
    const docdb::QuerySnapshot snapshot = co_await reading;
    QList<NetworkDevicePresence> devices;
    for (const docdb::DocumentSnapshot &document : snapshot.docs) {
        NetworkDevicePresence presence = NetworkDevicePresence::fromMap(document.data);
        // Documents without a device id are left out.
        if (!presence.deviceId.trimmed().isEmpty())
            devices.append(presence);
    }
    // Newest first; equal times keep the order in which they were read, so 10, 30, 30 becomes 30,
    // 30, 10 with the two 30s unswapped.
    std::stable_sort(devices.begin(), devices.end(), [](const NetworkDevicePresence &a, const NetworkDevicePresence &b) {
        return a.updatedAt > b.updatedAt;
    });
    co_return devices;
}

QCoro::Task<void> NetworkHealthService::pollOnce(std::shared_ptr<Poll> poll)
{
    const auto self = shared_from_this();
    // Numbers this read. If read 3 is waiting when a heartbeat starts read 4, read 3 finds 4 on
    // its return and drops its list or error, and only read 4 arms the next timer.
    const int generation = ++poll->generation;
    std::exception_ptr failure;
    QList<NetworkDevicePresence> devices;
    try {
        auto fetching = fetchDevices();
        devices = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (poll->sink.isClosed() || generation != poll->generation)
        co_return;
    // Returns without arming the timer, so this error is not followed by a timed retry.
    if (failure && !isPermissionDenied(failure)) {
        poll->sink.addError(failure);
        co_return;
    }
    // A refusal leaves devices empty: the message goes to the status, the empty list to the
    // listener, and polling continues.
    if (failure) {
        NetworkHealthLocalStatus status = m_status;
        status.errorMessage = permissionDeniedText;
        publish(status);
    }
    poll->sink.add(devices);
    // The poll owns the timer, so a callback owning the poll would form a cycle and keep both
    // alive; weak pointers also let the service go while a timer is pending.
    std::weak_ptr<Poll> weakPoll = poll;
    std::weak_ptr<NetworkHealthService> weakSelf = self;
    poll->timer = m_.timers->singleShot(pollInterval, [weakPoll, weakSelf] {
        const auto again = weakPoll.lock();
        const auto service = weakSelf.lock();
        if (again && service && !again->sink.isClosed())
            service->pollOnce(again);
    });
}

state::Stream<QList<NetworkDevicePresence>> NetworkHealthService::watchDevices()
{
    std::weak_ptr<NetworkHealthService> weakSelf = shared_from_this();
    return state::Stream<QList<NetworkDevicePresence>>([weakSelf](state::StreamSink<QList<NetworkDevicePresence>> sink) {
        auto poll = std::make_shared<Poll>(Poll{sink, core::Timer()});
        if (const auto service = weakSelf.lock()) {
            // Registered before the first read, so a heartbeat that finishes meanwhile can restart
            // it.
            service->m_polls.push_back(poll);
            service->pollOnce(poll);
        }
        return docdb::ListenerRegistration([poll] {
            // Closing the sink makes a read still under way discard its result; cancelling the
            // timer stops the next one.
            poll->sink.close();
            poll->timer.cancel();
        });
    });
}

void NetworkHealthService::readDevicesAgain()
{
    // Drops ended listeners here, as stopping a stream does not remove its entry.
    std::erase_if(m_polls, [](const std::weak_ptr<Poll> &poll) {
        const auto alive = poll.lock();
        return !alive || alive->sink.isClosed();
    });
    // Loops over a copy, because a listener told during a read may start another stream and change
    // m_polls.
    for (const auto &weak : std::vector<std::weak_ptr<Poll>>(m_polls)) {
        if (const auto poll = weak.lock()) {
            // Without the cancel, the old timer would start an extra read besides the one that
            // follows.
            poll->timer.cancel();
            pollOnce(poll);
        }
    }
}

void NetworkHealthService::publish(const NetworkHealthLocalStatus &status)
{
    // Stored even after dispose, so localStatus() stays current although nobody is told.
    m_status = status;
    if (m_closed)
        return;
    // A copy, since a listener may unregister, and so erase from the map, while it is being told.
    const auto listeners = m_listeners;
    for (const auto &[id, sink] : listeners)
        sink.add(m_status);
}

state::Stream<NetworkHealthLocalStatus> NetworkHealthService::watchLocalStatus()
{
    std::weak_ptr<NetworkHealthService> weakSelf = shared_from_this();
    return state::Stream<NetworkHealthLocalStatus>([weakSelf](state::StreamSink<NetworkHealthLocalStatus> sink) {
        const auto service = weakSelf.lock();
        if (!service || service->m_closed)
            return docdb::ListenerRegistration();
        const NetworkHealthLocalStatus &current = service->m_status;
        // The whole "or" is the condition: a device id or a time selects the current status,
        // neither selects the defaults.
        sink.add(!current.deviceId.isEmpty() || current.updatedAt ? current : NetworkHealthLocalStatus{});
        // Ids only count up, so a late unregistration cannot remove a newer listener.
        const quint64 id = service->m_nextListener++;
        service->m_listeners.emplace(id, sink);
        return docdb::ListenerRegistration([weakSelf, id] {
            if (const auto alive = weakSelf.lock())
                alive->m_listeners.erase(id);
        });
    });
}

void NetworkHealthService::dispose()
{
    // Set first, so a heartbeat still running no longer sends and new status listeners get
    // nothing. Device polls end through their own registrations.
    m_closed = true;
    for (auto &[id, sink] : m_listeners)
        sink.close();
    m_listeners.clear();
}

} // namespace printing
