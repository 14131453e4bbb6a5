#include "postgres_auth_schema.h"

#include "platform/docdb/postgres/pg_connection.h"

namespace auth {

extern const char *const postgresAuthSchemaSql; // generated from schema.sql

QByteArray PostgresAuthSchema::script() const
{
    QByteArray sql(postgresAuthSchemaSql);
    const std::pair<const char *, QString> names[] = {
        {":\"auth_schema\"", authSchema}, {":\"docdb_schema\"", docdbSchema}, {":\"device_role\"", deviceRole}};
    for (const auto &[variable, name] : names) {
        // Identifiers cannot be bound parameters: only plain lower-case names are let in.
        docdb::PgConnection::checkIdentifier(name);
        sql.replace(variable, '"' + name.toUtf8() + '"');
    }
    return sql;
}

void PostgresAuthSchema::install(docdb::PgConnection &owner) const
{
    const QByteArray sql = script();
    owner.transaction([&] { owner.execScript(sql); });
}

} // namespace auth
