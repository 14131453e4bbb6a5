#pragma once

#include "features/reservations/domain/reservation_calendar_month.h"
#include "features/reservations/presentation/calendar_day_overview.h"

#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QDate>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace reservations {

// The month calendar of the reservations: 42 cells from Sunday, the navigation, and the
// selected day's summary (a part). Also the grid of the form's date picker.
class ReservationCalendarModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate selectedDay READ selectedDay WRITE setSelectedDay NOTIFY changed)
    Q_PROPERTY(QDate focusedDay READ focusedDay NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)
    // {id (the place in the grid), date, day, kind (a CellKind), selected, today, outside, closed, count,
    // covers, selectable, tooltip, accessible}
    Q_PROPERTY(kit::MapRowsModel *cells READ cells CONSTANT)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(reservations::CalendarDayOverview *summary READ summary CONSTANT)

public:
    // How a cell is drawn; CalendarCellKind's order.
    enum class CellKind { Plain, Ordinary, Today, Selected, Outside };
    Q_ENUM(CellKind)

    explicit ReservationCalendarModel(QObject *parent = nullptr);

    QDate selectedDay() const { return m_selectedDay; }
    // The day the dialog opens on: selected and focused.
    void setSelectedDay(const QDate &day);
    QDate focusedDay() const { return m_focusedDay; }
    QString monthTitle() const;
    QStringList weekdayLabels() const;
    kit::MapRowsModel *cells() { return &m_cells; }
    bool canGoBack() const;
    bool canGoForward() const;
    CalendarDayOverview *summary() { return &m_summary; }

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
    restaurant::RestaurantProfile profile() const;
    void focusMonth(int delta);
    // Reads the reservations of the month shown and of the selected day, again when either moves.
    void follow();

    QDate m_selectedDay;
    QDate m_focusedDay;
    ReservationsByDay m_byDay;
    QDate m_followedGridStart;
    kit::MapRowsModel m_cells{{"date", "day", "kind", "selected", "today", "outside", "closed", "count", "covers",
                               "selectable", "tooltip", "accessible"}};
    CalendarDayOverview m_summary{[this] { return container(); }, this};
    state::Subscription m_gridSubscription;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
