/*
 * Turns the embedded SQL script into one for a given schema, ready for a connection to execute.
 */
#include "accounts_schema.h"

#include "platform/docdb/postgres/pg_connection.h"

namespace server {

extern const char *const accountsSchemaSql; // generated from accounts_schema.sql

QByteArray accountsSchemaScript(const QString &authSchema)
{
    docdb::PgConnection::checkIdentifier(authSchema);
    // Each :"auth_schema", psql's form for a quoted variable, becomes the name in double quotes.
    return QByteArray(accountsSchemaSql).replace(":\"auth_schema\"", '"' + authSchema.toUtf8() + '"');
}

} // namespace server
