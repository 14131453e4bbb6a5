#pragma once

#include "features/reservations/domain/reservation.h"

#include "platform/plugins/url_launcher_plugin.h"

#include <functional>

namespace reservations {

// Calls and messages of a reservation card: the link opened by the URL launcher, or the
// number or text copied when the system cannot open it.
class ReservationCardActions {
public:
    using CopyText = std::function<void(const QString &)>;

    ReservationCardActions(plugins::UrlLauncherPlugin *launcher, CopyText copy);

    // The message to show; empty when there is nothing to call.
    QString callClient(const Reservation &reservation) const;
    QString deliverSmsOrCopy(const Reservation &reservation, const QString &text) const;

private:
    plugins::UrlLauncherPlugin *m_launcher;
    CopyText m_copy;
};

} // namespace reservations
