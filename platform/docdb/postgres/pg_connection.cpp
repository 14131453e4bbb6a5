/*
 * Keeps one libpq connection and runs SQL on it, reporting failures as CloudErrors. connect() must
 * come first, since exec() and execScript() do not open a connection themselves. A statement goes
 * from exec() to execPrepared(), which gets a name from preparedName(), sends it and collects the
 * answer in awaitResult(); an error ends in fail(), which maps the SQLSTATE to a store code.
 * disconnect() forgets the prepared names along with the connection they belong to. A lost or
 * silent connection is closed at once and stays closed until the next connect().
 */
#include "pg_connection.h"

#include "platform/docdb/cloud_error.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <cerrno>
#include <poll.h>

namespace docdb {

namespace {

// The order counts: an exact state stands before a class prefix that would also match it. 23505 (a
// duplicate key) gives alreadyExists because it is tested before "23", while 23503 goes on to
// invalidArgument. An empty state matches nothing and gives internal.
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

// A prepared statement the server no longer has (DEALLOCATE, DISCARD), or whose result columns
// changed with the tables or functions it reads ("cached plan must not change result type").
bool isStaleStatement(const PGresult *result)
{
    if (PQresultStatus(result) != PGRES_FATAL_ERROR)
        return false;
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state && (qstrcmp(state, "26000") == 0 || qstrcmp(state, "0A000") == 0);
}

} // namespace

PgConnection::PgConnection(QByteArray connectionString, QString schema)
    : m_connectionString(std::move(connectionString)), m_schema(std::move(schema))
{
    if (!m_schema.isEmpty()) {
        // The pattern admits no double quote, so the name can be put in quotes without escaping.
        // An empty schema skips this and leaves the server's search_path as it is.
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
    // One character and up to 62 more make 63, the longest name PostgreSQL keeps uncut. "app_1"
    // passes; "App", "1app" and an empty name throw.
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
            // An empty password is skipped: replacing an empty string would put *** between all
            // the characters.
            if (o->val && *o->val && qstrcmp(o->keyword, "password") == 0)
                out.replace(QString::fromUtf8(o->val), QStringLiteral("***"));
        }
        PQconninfoFree(options);
    }
    return out;
}

PGconn *PgConnection::open(const QByteArray &connectionString, const char *applicationName)
{
    // Bounded so that an unreachable server turns into "offline" quickly; keep-alives and the
    // user time-out find a dead peer in about half a minute instead of the system's many minutes.
    const char *keywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "application_name", "dbname", nullptr};
    // After 10 s of quiet, 3 probes 5 s apart find a dead idle peer in about 25 s; sent data may
    // stay unacknowledged for 20000 ms. dbname stands last because libpq expands it as a whole
    // connection string (the final 1 below asks for that) and later settings win over earlier
    // ones.
    const char *values[] = {"3", "1", "10", "5", "3", "20000", applicationName, connectionString.constData(), nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

void PgConnection::connect()
{
    if (isConnected() && !endedByServer())
        return;
    disconnect();
    m_conn = open(m_connectionString, "orvanel");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = redact(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), m_connectionString);
        disconnect();
        throw CloudError::store(codes::unavailable, QStringLiteral("Cannot reach the PostgreSQL server: %1").arg(message));
    }
    PQsetNoticeReceiver(m_conn, &PgConnection::receiveNotice, this);
    if (!m_schema.isEmpty()) {
        try {
            // SET takes no bound parameter, set_config does; false makes the setting last for the
            // session, not just the transaction.
            exec("SELECT set_config('search_path', $1, false)", {m_quotedSchema});
        } catch (...) {
            // Left open, the connection would pass the test at the top of the next connect() and
            // be used without its search_path.
            disconnect();
            throw;
        }
    }
}

bool PgConnection::endedByServer()
{
    // Between statements the server sends nothing unasked but its farewell (a restart,
    // pg_terminate_backend): found now rather than by the next statement. The end of the
    // stream may come a moment after the farewell.
    pollfd socket{PQsocket(m_conn), POLLIN, 0};
    if (::poll(&socket, 1, 0) > 0 && PQconsumeInput(m_conn))
        PQisBusy(m_conn); // parses what came: a farewell reaches receiveNotice
    return m_farewellReceived || PQstatus(m_conn) != CONNECTION_OK;
}

void PgConnection::receiveNotice(void *connection, const PGresult *notice)
{
    // Routine notices ("already exists, skipping" ...) are not for the console.
    const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    // The non-localized severity reads FATAL whatever language the server writes in. The flag is
    // needed because PQstatus may still say CONNECTION_OK at this point.
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        static_cast<PgConnection *>(connection)->m_farewellReceived = true;
}

void PgConnection::disconnect()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_farewellReceived = false;
    m_prepared.clear();
}

PgResult PgConnection::exec(const char *sql, const QList<PgParam> &params)
{
    if (!isConnected())
        throw CloudError::store(codes::unavailable, QStringLiteral("Not connected to the PostgreSQL server."));
    PGresult *raw = execPrepared(sql, params);
    // A stale statement outside a transaction costs nothing to run again, prepared anew.
    if (isStaleStatement(raw) && isConnected() && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        // Inside a transaction the error has already aborted it, so there the caller gets the
        // error. execPrepared() has dropped the old name, so this run prepares afresh; a second
        // failure is reported.
        PQclear(raw);
        raw = execPrepared(sql, params);
    }
    PgResult result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(raw, sql);
    m_lastSqlState.clear();
    return result;
}

PGresult *PgConnection::execPrepared(const char *sql, const QList<PgParam> &params)
{
    const QByteArray name = preparedName(sql, int(params.size()));
    QVarLengthArray<const char *, 16> values;
    values.reserve(params.size());
    // The pointers reach into params, which outlives the send. A null pointer is SQL NULL, an
    // empty byte array is empty text.
    for (const auto &p : params)
        values.append(p ? p->constData() : nullptr);
    if (!PQsendQueryPrepared(m_conn, name.constData(), int(params.size()), values.constData(), nullptr, nullptr, 0))
        fail(nullptr, sql);
    PGresult *raw = awaitResult();
    if (isStaleStatement(raw))
        m_prepared.remove(QByteArray::fromRawData(sql, qstrlen(sql)));
    return raw;
}

QByteArray PgConnection::preparedName(const char *sql, int parameterCount)
{
    const auto found = m_prepared.constFind(QByteArray::fromRawData(sql, qstrlen(sql)));
    if (found != m_prepared.cend())
        return *found;
    // Statements whose text keeps changing (a schema name per test ...) would pile up.
    if (m_prepared.size() >= maxPreparedStatements) {
        execScript("DEALLOCATE ALL");
        m_prepared.clear();
    }
    // The serial does not go back after DEALLOCATE ALL or a reconnect, so a name the server may
    // still hold after a 0A000 error is not used twice.
    const QByteArray name = "orvanel_" + QByteArray::number(++m_preparedSerial);
    if (!PQsendPrepare(m_conn, name.constData(), sql, parameterCount, nullptr))
        fail(nullptr, sql);
    PgResult prepared(awaitResult());
    if (PQresultStatus(prepared.raw()) != PGRES_COMMAND_OK)
        fail(prepared.raw(), sql);
    // Stored only once the server has accepted it. The key is a real copy, unlike the raw view
    // used for the lookup, because it must outlive the caller's sql.
    m_prepared.insert(QByteArray(sql), name);
    return name;
}

void PgConnection::execScript(const QByteArray &sql)
{
    if (!isConnected())
        throw CloudError::store(codes::unavailable, QStringLiteral("Not connected to the PostgreSQL server."));
    if (!PQsendQuery(m_conn, sql.constData()))
        fail(nullptr, "script");
    PgResult result(awaitResult());
    const ExecStatusType status = PQresultStatus(result.raw());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.raw(), "script");
}

void PgConnection::rollbackQuietly()
{
    // Sent directly and not through exec(), which would overwrite the SQLSTATE of the statement
    // that failed and throw on an error. An exception from here would replace the one
    // transaction() is about to rethrow.
    if (!isConnected() || !PQsendQuery(m_conn, "ROLLBACK"))
        return;
    try {
        PQclear(awaitResult());
    } catch (const CloudError &) {
        // Already disconnected: the server rolls the transaction back itself.
    }
}

PGresult *PgConnection::awaitResult()
{
    PGresult *kept = nullptr;
    for (;;) {
        while (PQisBusy(m_conn)) {
            pollfd socket{PQsocket(m_conn), POLLIN, 0};
            // The time-out starts again with each wait, so it limits silence and not the whole
            // statement: with 15000 ms, an answer that sends something every 10 s may take
            // minutes.
            const int ready = ::poll(&socket, 1, int(m_responseTimeout.count()));
            if (ready == 0 || (ready < 0 && errno != EINTR)) {
                PQclear(kept);
                failSilentServer();
            }
            if (ready > 0 && !PQconsumeInput(m_conn))
                break; // the connection broke: PQgetResult reports it
        }
        PGresult *next = PQgetResult(m_conn);
        // Null means the statement is finished; libpq accepts no new one until this has been read.
        if (!next)
            break;
        // As PQexec: the last result, or the first error, which ends the script.
        const bool keptFailed = kept && PQresultStatus(kept) == PGRES_FATAL_ERROR;
        if (keptFailed) {
            PQclear(next);
        } else {
            PQclear(kept);
            kept = next;
        }
        if (PQstatus(m_conn) != CONNECTION_OK)
            break;
    }
    return kept;
}

void PgConnection::failSilentServer()
{
    // On a connection kept open, a late answer could be taken for that of the next statement.
    disconnect();
    m_lastSqlState.clear();
    throw CloudError::store(codes::unavailable,
                            QStringLiteral("PostgreSQL: the server did not answer within %1 ms.")
                                .arg(m_responseTimeout.count()));
}

void PgConnection::fail(const PGresult *result, const char *what)
{
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    m_lastSqlState = state;
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    message = redact(message, m_connectionString);
    // A lost connection outweighs the SQLSTATE: 40001 gives aborted on a live connection but
    // unavailable on a broken one. The message is taken beforehand because disconnect() frees the
    // connection.
    const bool lost = PQstatus(m_conn) != CONNECTION_OK;
    if (lost)
        disconnect();
    const QString code = lost ? codes::unavailable : codeForState(state);
    Q_UNUSED(what);
    throw CloudError::store(code, QStringLiteral("PostgreSQL: %1").arg(message));
}

} // namespace docdb
