#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// accounts_schema.sql for one schema; the name is checked to be a plain lower-case
// identifier before it enters the text (names cannot be bound parameters).
QByteArray accountsSchemaScript(const QString &authSchema);

} // namespace server
