/*
 * Words the page shown while the gate holds the content back. It keeps no state of its own: each
 * text is derived from the gate's page and current result when read, and the gate's stateChanged
 * is passed on as changed so that QML reads them again. The two buttons go back to the gate's
 * private coroutines, which friendship opens to this class.
 */
#include "device_lease_status.h"

#include "device_lease_gate_model.h"

namespace gates {

namespace {

using Page = DeviceLeaseGateModel::Page;

QString timeLabel(const QDateTime &time)
{
    // With a local offset of two hours, 12:05 UTC reads "14:05".
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

// The gate is the parent but holds this object as a member, so it is destroyed with the gate's
// members, before QObject would delete its children.
DeviceLeaseStatus::DeviceLeaseStatus(DeviceLeaseGateModel &gate) : QObject(&gate), m_gate(gate)
{
    connect(&gate, &DeviceLeaseGateModel::stateChanged, this, &DeviceLeaseStatus::changed);
}

void DeviceLeaseStatus::retry()
{
    // Not silent, so the Checking page shows while the lease is being acquired.
    m_gate.refreshLease(false, true);
}

void DeviceLeaseStatus::signOut()
{
    m_gate.releaseThenSignOut();
}

QString DeviceLeaseStatus::title() const
{
    switch (m_gate.page()) {
    case Page::Checking:
        return QStringLiteral("Verification de cet appareil");
    case Page::Blocked:
        return QStringLiteral("Compte deja utilise");
    case Page::Unavailable:
        return QStringLiteral("Verification impossible");
    case Page::Content:
        break;
    }
    return {};
}

QString DeviceLeaseStatus::message() const
{
    switch (m_gate.page()) {
    case Page::Checking:
        return QStringLiteral("On verifie que ce compte n est pas deja ouvert ailleurs.");
    case Page::Blocked:
        return QStringLiteral("Ce compte est deja actif sur un autre appareil. Ferme l autre session ou attends "
                              "environ deux minutes, puis reessaie.");
    case Page::Unavailable:
        return QStringLiteral("Le serveur ne peut pas confirmer que cet appareil est autorise. Pour eviter deux "
                              "caisses avec le meme compte, l acces est bloque jusqu a la prochaine verification.");
    case Page::Content:
        break;
    }
    return {};
}

QStringList DeviceLeaseStatus::details() const
{
    QStringList lines;
    const Page shown = m_gate.page();
    if (shown == Page::Content || shown == Page::Checking)
        return lines;
    // The result is present here: page() gives Blocked or Unavailable only when the gate has one.
    const core::UserDeviceSessionResult &current = *m_gate.currentResult();
    if (shown == Page::Blocked && current.lease) {
        const auto &lease = *current.lease;
        // Each line appears only if its value is known, so a blocked page may have no details.
        if (!lease.deviceLabel.trimmed().isEmpty())
            lines << QStringLiteral("Appareil actif: ") + lease.deviceLabel;
        if (lease.lastSeenAt)
            lines << QStringLiteral("Derniere activite: ") + timeLabel(*lease.lastSeenAt);
        if (lease.expiresAt)
            lines << QStringLiteral("Expiration automatique: ") + timeLabel(*lease.expiresAt);
    } else if (shown == Page::Unavailable && !current.message.trimmed().isEmpty()) {
        lines << current.message.trimmed();
    }
    return lines;
}

QString DeviceLeaseStatus::primaryLabel() const
{
    // secondaryLabel() is empty whenever this is, so both buttons disappear together on Checking
    // and Content.
    const Page shown = m_gate.page();
    return shown == Page::Blocked || shown == Page::Unavailable ? QStringLiteral("Reessayer") : QString();
}

} // namespace gates
