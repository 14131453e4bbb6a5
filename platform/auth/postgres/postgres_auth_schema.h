#pragma once

#include <QByteArray>
#include <QString>

namespace docdb {
class PgConnection;
}

namespace auth {

// The tables, functions and grants of schema.sql, for the database owner.
struct PostgresAuthSchema {
    QString authSchema = QStringLiteral("orvanel_auth");
    QString docdbSchema = QStringLiteral("orvanel");
    QString deviceRole = QStringLiteral("orvanel_device");

    // schema.sql with the names filled in (each checked to be a plain identifier).
    QByteArray script() const;
    // Runs the script in one transaction on a connection of the owner; throws CloudError.
    void install(docdb::PgConnection &owner) const;
};

} // namespace auth
