#pragma once

#include "features/reservations/domain/reservation_calendar_month.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace reservations {

// The month calendar of the reservations: 42 cells from Sunday, the selected day's summary
// and the navigation. Also the grid of the form's date picker.
class ReservationCalendarModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate selectedDay READ selectedDay WRITE setSelectedDay NOTIFY changed)
    Q_PROPERTY(QDate focusedDay READ focusedDay NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)
    // [{date, day, kind, selected, today, outside, closed, count, covers, selectable, tooltip, accessible}]
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(QString summaryDayLabel READ summaryDayLabel NOTIFY changed)
    Q_PROPERTY(QString openingSummary READ openingSummary NOTIFY changed)
    Q_PROPERTY(bool summaryClosed READ summaryClosed NOTIFY changed)
    Q_PROPERTY(QStringList summaryChips READ summaryChips NOTIFY changed)
    // The status line and the first service, or the empty day's line.
    Q_PROPERTY(QStringList summaryLines READ summaryLines NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    QDate selectedDay() const { return m_selectedDay; }
    // The day the dialog opens on: selected and focused.
    void setSelectedDay(const QDate &day);
    QDate focusedDay() const { return m_focusedDay; }
    QString monthTitle() const;
    QStringList weekdayLabels() const;
    QVariantList cells() const;
    bool canGoBack() const;
    bool canGoForward() const;
    QString summaryDayLabel() const;
    QString openingSummary() const;
    bool summaryClosed() const;
    QStringList summaryChips() const;
    QStringList summaryLines() const;

    Q_INVOKABLE void selectDay(const QDate &day);
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void jumpToToday();
    Q_INVOKABLE void jumpToTomorrow();

    QList<CalendarDayCell> monthCells() const;

signals:
    void changed();

protected:
    void scopeAttached() override;

private:
    QDateTime now() const;
    QDate today() const { return now().date(); }
    restaurant::RestaurantProfile profile() const;
    CalendarDaySummary selectedSummary() const;
    void focusMonth(int delta);
    // Reads the reservations of the month shown and of the selected day, again when either moves.
    void follow();

    QDate m_selectedDay;
    QDate m_focusedDay;
    ReservationsByDay m_byDay;
    QList<Reservation> m_ofSelectedDay;
    QDate m_followedGridStart;
    QDate m_followedDay;
    state::Subscription m_gridSubscription;
    state::Subscription m_daySubscription;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
