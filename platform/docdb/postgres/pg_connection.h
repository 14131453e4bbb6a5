#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>

namespace docdb {

// One statement parameter: text form, or SQL NULL.
using PgParam = std::optional<QByteArray>;

// A result set owned until destroyed; values in text form.
class PgResult {
public:
    explicit PgResult(PGresult *result) : m_result(result, &PQclear) {}
    int rows() const { return PQntuples(m_result.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(m_result.get(), row, column); }
    QByteArrayView bytes(int row, int column) const
    {
        return QByteArrayView(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
    }
    QString text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
    qint64 int64(int row, int column) const { return bytes(row, column).toLongLong(); }
    qint64 affectedRows() const { return QByteArray(PQcmdTuples(m_result.get())).toLongLong(); }
    const PGresult *raw() const { return m_result.get(); }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> m_result;
};

// A libpq connection used by one thread at a time. Statements always take
// their values as bound parameters. Errors are CloudErrors whose text never
// holds the connection string's password.
class PgConnection {
public:
    PgConnection(QByteArray connectionString, QString schema);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // How long a statement may wait without a byte from the server before the connection
    // counts as dead (a network that drops packets silently never reports an error).
    static constexpr std::chrono::milliseconds defaultResponseTimeout{15000};
    void setResponseTimeout(std::chrono::milliseconds timeout) { m_responseTimeout = timeout; }
    std::chrono::milliseconds responseTimeout() const { return m_responseTimeout; }

    // Connects when not connected, or when the server ended the connection since its last
    // statement; throws CloudError "unavailable" when the server cannot be reached.
    void connect();
    bool isConnected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }
    void disconnect();
    PGconn *raw() const { return m_conn; }

    // Each distinct statement text is prepared once per connection (parsed and planned by
    // the server the first time only) and executed by name after.
    PgResult exec(const char *sql, const QList<PgParam> &params = {});
    // Statements prepared on this connection; a connection keeps at most maxPreparedStatements.
    qsizetype preparedStatementCount() const { return m_prepared.size(); }
    static constexpr qsizetype maxPreparedStatements = 256;
    // Several statements without parameters (schema scripts only).
    void execScript(const QByteArray &sql);
    // The SQLSTATE of the last failed statement ("" when it was not the server's answer).
    const QByteArray &lastSqlState() const { return m_lastSqlState; }
    // Runs fn between BEGIN and COMMIT, rolling back when it throws.
    template <typename Fn>
    auto transaction(Fn fn) -> decltype(fn())
    {
        exec("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                exec("COMMIT");
            } else {
                auto result = fn();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }
    void rollbackQuietly();

    // The schema name quoted for SQL text (checked at construction).
    const QByteArray &quotedSchema() const { return m_quotedSchema; }

    // A new libpq connection (check PQstatus). Connecting is bounded, and TCP keep-alives
    // notice a peer that vanished without a word; the connection string may override both.
    static PGconn *open(const QByteArray &connectionString, const char *applicationName);
    // Throws CloudError "invalid-argument" unless the name is a plain lower-case identifier.
    static void checkIdentifier(const QString &name);
    // Removes the password of connectionString from a message.
    static QString redact(const QString &message, const QByteArray &connectionString);

private:
    bool endedByServer();
    static void receiveNotice(void *connection, const PGresult *notice);
    // The name of sql prepared on this connection, preparing it first when new.
    QByteArray preparedName(const char *sql, int parameterCount);
    PGresult *execPrepared(const char *sql, const QList<PgParam> &params);
    [[noreturn]] void fail(const PGresult *result, const char *what);
    // Collects the answer of the statement just sent, like PQexec does, but gives up on a
    // silent server after the response time-out.
    PGresult *awaitResult();
    [[noreturn]] void failSilentServer();

    QByteArray m_connectionString;
    QString m_schema;
    QByteArray m_quotedSchema;
    PGconn *m_conn = nullptr;
    bool m_farewellReceived = false;
    QByteArray m_lastSqlState;
    // Statement text -> prepared statement name; emptied with the connection.
    QHash<QByteArray, QByteArray> m_prepared;
    quint64 m_preparedSerial = 0;
    std::chrono::milliseconds m_responseTimeout = defaultResponseTimeout;
};

} // namespace docdb
