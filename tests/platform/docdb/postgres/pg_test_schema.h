#pragma once

#include "platform/docdb/postgres/pg_connection.h"

#include <QRandomGenerator>
#include <QString>

namespace pgtest {

// The server the tests use, from ORVANEL_TEST_PG_URL (set by scripts/test).
inline QByteArray serverUrl()
{
    return qgetenv("ORVANEL_TEST_PG_URL");
}

// A schema of its own for one test, dropped with the object.
class TestSchema {
public:
    explicit TestSchema(const QString &prefix = QStringLiteral("t"))
        : m_name(QStringLiteral("%1_%2").arg(prefix).arg(QRandomGenerator::global()->generate64(), 0, 36)),
          m_admin(serverUrl(), QString())
    {
        m_admin.connect();
        m_admin.exec(QByteArray("CREATE SCHEMA " + name().toUtf8()).constData());
    }
    ~TestSchema()
    {
        try {
            m_admin.connect();
            m_admin.exec(QByteArray("DROP SCHEMA IF EXISTS " + name().toUtf8() + " CASCADE").constData());
        } catch (...) {
        }
    }
    TestSchema(const TestSchema &) = delete;
    TestSchema &operator=(const TestSchema &) = delete;

    const QString &name() const { return m_name; }
    docdb::PgConnection &admin() { return m_admin; }

private:
    QString m_name;
    docdb::PgConnection m_admin;
};

} // namespace pgtest
