// One session per connection: signing in again on a connection ends the session it held.
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include <gtest/gtest.h>

#include <memory>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

const QString password = QStringLiteral("long enough 1234");

QCborMap credentials(const QString &email, const QString &secret = password)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("email"), email);
    arguments.insert(QLatin1String("password"), secret);
    return arguments;
}

QCborMap secretArguments(const QString &secret)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("secret"), secret);
    return arguments;
}

class SessionReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        m_server = std::make_unique<DocumentServerProcess>();
        m_device = connect();
        m_firstSecret = secretOf(m_device->ok(QStringLiteral("createAccount"), credentials(QStringLiteral("ana@example.test"))));
        connect()->ok(QStringLiteral("createAccount"), credentials(QStringLiteral("ben@example.test")));
    }

    std::unique_ptr<WireTestClient> connect()
    {
        auto client = std::make_unique<WireTestClient>();
        EXPECT_TRUE(client->open(m_server->url()));
        return client;
    }

    static QString secretOf(const QCborValue &ok) { return ok.toMap().value(QLatin1String("secret")).toString(); }

    // Whether a fresh connection can still resume the session.
    bool resumes(const QString &secret)
    {
        const QCborMap answer = connect()->call(QStringLiteral("resume"), secretArguments(secret));
        return answer.contains(QLatin1String("ok"));
    }

    std::unique_ptr<DocumentServerProcess> m_server;
    std::unique_ptr<WireTestClient> m_device;
    QString m_firstSecret;
};

TEST_F(SessionReplacementTest, SigningInAgainEndsTheSessionTheConnectionHeld)
{
    // A failed attempt leaves the connection's session alone.
    EXPECT_TRUE(m_device->call(QStringLiteral("signIn"), credentials(QStringLiteral("ben@example.test"), QStringLiteral("wrong one 1234")))
                    .contains(QLatin1String("error")));
    EXPECT_TRUE(resumes(m_firstSecret));

    const QString benSecret = secretOf(m_device->ok(QStringLiteral("signIn"), credentials(QStringLiteral("ben@example.test"))));
    EXPECT_FALSE(resumes(m_firstSecret));
    EXPECT_TRUE(resumes(benSecret));

    // The same account signed in again: still a new session in place of the old one.
    const QString benAgain = secretOf(m_device->ok(QStringLiteral("signIn"), credentials(QStringLiteral("ben@example.test"))));
    EXPECT_FALSE(resumes(benSecret));

    // Creating an account on the connection does the same.
    m_device->ok(QStringLiteral("createAccount"), credentials(QStringLiteral("cleo@example.test")));
    EXPECT_FALSE(resumes(benAgain));
}

TEST_F(SessionReplacementTest, ResumingAnotherSessionEndsTheHeldOneButNotItself)
{
    // Resuming the session the connection already holds keeps it.
    m_device->ok(QStringLiteral("resume"), secretArguments(m_firstSecret));
    EXPECT_TRUE(resumes(m_firstSecret));

    auto other = connect();
    const QString benSecret = secretOf(other->ok(QStringLiteral("signIn"), credentials(QStringLiteral("ben@example.test"))));
    m_device->ok(QStringLiteral("resume"), secretArguments(benSecret));
    EXPECT_FALSE(resumes(m_firstSecret));
    EXPECT_TRUE(resumes(benSecret));
    // The connection now acts for the resumed account.
    EXPECT_EQ(m_device->ok(QStringLiteral("reload")).toMap().value(QLatin1String("user")).toMap().value(QLatin1String("email")).toString(),
              QStringLiteral("ben@example.test"));
}

} // namespace
