#pragma once

#include "features/reservations/domain/reservation_calendar_month.h"

#include "platform/state/subscription.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace state {
class ProviderContainer;
}

namespace reservations {

// The calendar's summary of its selected day: opening, counts, the status line and the
// first service.
class CalendarDayOverview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the calendar")
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
    Q_PROPERTY(QString opening READ opening NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    // The status line and the first service, or the empty day's line.
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)

public:
    CalendarDayOverview(std::function<state::ProviderContainer *()> providers, QObject *parent);

    // Shows that day, and reads its reservations once the providers are there.
    void show(const QDate &day);
    QString dayLabel() const;
    QString opening() const;
    bool closed() const;
    QStringList chips() const;
    QStringList lines() const;

signals:
    void changed();

private:
    CalendarDaySummary summary() const;

    std::function<state::ProviderContainer *()> m_providers;
    QDate m_day;
    QDate m_followed;
    QList<Reservation> m_reservations;
    state::Subscription m_subscription;
};

} // namespace reservations
