#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace navigation {

enum class AppRoute { reservations, tables, takeaway, delivery, orders, settings, unknown };

// A location of the router read into its route and parameters.
struct AppLocation {
    QString location;
    AppRoute route = AppRoute::unknown;
    // The "reservationId" query parameter of "/reservations", when present.
    std::optional<QString> reservationId;

    static AppLocation parse(const QString &location);
};

// The one URL router of the routed application. Tabs go to a location (they replace it,
// never push); a location may carry a query.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)

public:
    explicit AppRouter(const QString &platformInitialRoute = QStringLiteral("/"), QObject *parent = nullptr);

    QString location() const { return m_current.location; }
    const AppLocation &current() const { return m_current; }

    Q_INVOKABLE void go(const QString &location);

    // Where the router opens for the route the platform reports: "/" (or an empty path) opens
    // "/reservations", keeping the query; any other route opens as given.
    static QString initialLocation(const QString &platformInitialRoute);
    // The tab that a location selects: the first prefix that the text begins with.
    static int indexFromLocation(const QString &location);
    static QString locationForTab(int index);

signals:
    void locationChanged();

private:
    AppLocation m_current;
};

// Created on first use and kept for the life of the process.
AppRouter &appRouter();

} // namespace navigation
