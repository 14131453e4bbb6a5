#pragma once

#include "features/reservations/domain/reservation_agenda_data.h"
#include "features/reservations/domain/reservation_day_summary.h"
#include "features/reservations/domain/reservation_ui_settings.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace state {
class ProviderContainer;
}

namespace reservations {

// Where the agenda page and its parts read: the page's providers, none until its scope is given.
using AgendaProviders = std::function<state::ProviderContainer *()>;

ReservationsViewState agendaState(state::ProviderContainer *providers);
std::optional<ReservationAgendaData> agendaData(state::ProviderContainer *providers);
ReservationUiSettings agendaUiSettings(state::ProviderContainer *providers);

// The day's figures of the header: the filter's counts, the planned covers, the four
// metrics (planned reservations only) and whether there is anything to share.
class AgendaFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the agenda page")
    Q_PROPERTY(int plannedCount READ plannedCount NOTIFY changed)
    Q_PROPERTY(int arrivedCount READ arrivedCount NOTIFY changed)
    Q_PROPERTY(int cancelledCount READ cancelledCount NOTIFY changed)
    Q_PROPERTY(QString coversText READ coversText NOTIFY changed)
    // {id, label, value, icon, tone}: the label is the tooltip and accessibility name, not
    // shown; the tone indexes the theme's agendaMetricTones.
    Q_PROPERTY(kit::MapRowsModel *metrics READ metrics CONSTANT)
    // The day holds a reservation, whatever its status.
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)

public:
    AgendaFigures(AgendaProviders providers, QObject *parent);

    int plannedCount() const { return m_summary ? m_summary->plannedCount : 0; }
    int arrivedCount() const { return m_summary ? m_summary->arrivedCount : 0; }
    int cancelledCount() const { return m_summary ? m_summary->cancelledCount : 0; }
    QString coversText() const;
    kit::MapRowsModel *metrics() { return &m_metrics; }
    bool canShare() const { return m_summary && !m_summary->reservations.isEmpty(); }
    void refresh();

signals:
    void changed();

private:
    AgendaProviders m_providers;
    std::optional<ReservationDaySummary> m_summary;
    kit::MapRowsModel m_metrics{{"label", "value", "icon", "tone"}};
};

// The status filter and the search of the header.
class AgendaFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the agenda page")
    Q_PROPERTY(int statusFilter READ statusFilter NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(bool searchActive READ searchActive NOTIFY changed)
    // "\"q\" - N résultat(s)" while a search shows results.
    Q_PROPERTY(QString searchSummary READ searchSummary NOTIFY changed)

public:
    AgendaFilter(AgendaProviders providers, QObject *parent);

    int statusFilter() const { return int(agendaState(m_providers()).statusFilter); }
    QString searchQuery() const { return agendaState(m_providers()).searchQuery; }
    bool searchActive() const { return !searchQuery().trimmed().isEmpty(); }
    QString searchSummary() const;

    Q_INVOKABLE void setStatusFilter(int filter);
    Q_INVOKABLE void setSearchQuery(const QString &text);
    Q_INVOKABLE void clearSearch();

signals:
    void changed();

private:
    AgendaProviders m_providers;
};

// What the body shows: the sections of cards, or the loading, error or empty view, and the
// banner of the highlighted reservation.
class AgendaBody : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the agenda page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    // {id, title, subtitle, count, statusChip, statusIcon, coversChip, cards}, cards a list
    // model of {id, time, date, name, statusLabel, status, guests, phone, notes, highlighted,
    // planned, canCall, canSms, showEdit, showBack, backEnabled, and the four questions}.
    Q_PROPERTY(kit::MapRowsModel *sections READ sections CONSTANT)
    // The highlighted reservation when it is among those shown; empty otherwise.
    Q_PROPERTY(QString bannerReservationId READ bannerReservationId NOTIFY changed)
    Q_PROPERTY(QString bannerLine READ bannerLine NOTIFY changed)

public:
    AgendaBody(AgendaProviders providers, QObject *parent);

    bool loading() const;
    QString errorMessage() const;
    QString errorDetail() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    kit::MapRowsModel *sections() { return &m_sections; }
    QString bannerReservationId() const;
    QString bannerLine() const;
    Q_INVOKABLE void clearHighlight();
    void refresh();

signals:
    void changed();

private:
    std::optional<Reservation> highlightedReservation() const;
    QVariantMap section(const QString &key, const QString &title, const QString &subtitle,
                        const QList<Reservation> &list);

    AgendaProviders m_providers;
    kit::MapRowsModel m_sections{{"title", "subtitle", "count", "statusChip", "statusIcon", "coversChip", "cards"}};
    // The cards of each section, by the section's key; kept while the page lives.
    QHash<QString, kit::MapRowsModel *> m_cards;
};

} // namespace reservations
