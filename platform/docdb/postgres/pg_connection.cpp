#include "pg_connection.h"

#include "platform/docdb/cloud_error.h"

#include <QRegularExpression>

namespace docdb {

namespace {

QString codeForState(const QByteArray &state)
{
    if (state.startsWith("08") || state.startsWith("57P"))
        return codes::unavailable; // connection lost or server shutting down
    if (state == "40001" || state == "40P01")
        return codes::aborted;
    if (state == "57014")
        return codes::deadlineExceeded;
    if (state == "42501" || state.startsWith("28"))
        return codes::permissionDenied;
    if (state == "23505")
        return codes::alreadyExists;
    if (state.startsWith("22") || state.startsWith("23"))
        return codes::invalidArgument;
    return codes::internal;
}

} // namespace

PgConnection::PgConnection(QByteArray connectionString, QString schema)
    : m_connectionString(std::move(connectionString)), m_schema(std::move(schema))
{
    if (!m_schema.isEmpty()) {
        checkIdentifier(m_schema);
        m_quotedSchema = '"' + m_schema.toUtf8() + '"';
    }
}

PgConnection::~PgConnection()
{
    disconnect();
}

void PgConnection::checkIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Invalid PostgreSQL schema name: %1").arg(name.left(64)));
}

QString PgConnection::redact(const QString &message, const QByteArray &connectionString)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(connectionString.constData(), &error);
    PQfreemem(error);
    QString out = message;
    if (options) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (o->val && *o->val && qstrcmp(o->keyword, "password") == 0)
                out.replace(QString::fromUtf8(o->val), QStringLiteral("***"));
        }
        PQconninfoFree(options);
    }
    return out;
}

void PgConnection::connect()
{
    if (isConnected())
        return;
    disconnect();
    // Bounded so that an unreachable server turns into "offline" quickly.
    const char *keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char *values[] = {"3", "orvanel", m_connectionString.constData(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = redact(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), m_connectionString);
        disconnect();
        throw CloudError::store(codes::unavailable, QStringLiteral("Cannot reach the PostgreSQL server: %1").arg(message));
    }
    // Notices ("already exists, skipping" ...) are routine, not for the console.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    if (!m_schema.isEmpty()) {
        try {
            exec("SELECT set_config('search_path', $1, false)", {m_quotedSchema});
        } catch (...) {
            disconnect();
            throw;
        }
    }
}

void PgConnection::disconnect()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

PgResult PgConnection::exec(const char *sql, const QList<PgParam> &params)
{
    if (!isConnected())
        throw CloudError::store(codes::unavailable, QStringLiteral("Not connected to the PostgreSQL server."));
    QList<const char *> values;
    values.reserve(params.size());
    for (const auto &p : params)
        values.append(p ? p->constData() : nullptr);
    PGresult *raw = PQexecParams(m_conn, sql, int(params.size()), nullptr, values.constData(), nullptr, nullptr, 0);
    PgResult result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(raw, sql);
    m_lastSqlState.clear();
    return result;
}

void PgConnection::execScript(const QByteArray &sql)
{
    if (!isConnected())
        throw CloudError::store(codes::unavailable, QStringLiteral("Not connected to the PostgreSQL server."));
    PgResult result(PQexec(m_conn, sql.constData()));
    const ExecStatusType status = PQresultStatus(result.raw());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.raw(), "script");
}

void PgConnection::rollbackQuietly()
{
    if (isConnected())
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

void PgConnection::fail(const PGresult *result, const char *what)
{
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    m_lastSqlState = state;
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    message = redact(message, m_connectionString);
    const bool lost = PQstatus(m_conn) != CONNECTION_OK;
    if (lost)
        disconnect();
    const QString code = lost ? codes::unavailable : codeForState(state);
    Q_UNUSED(what);
    throw CloudError::store(code, QStringLiteral("PostgreSQL: %1").arg(message));
}

} // namespace docdb
