// Password derivations run in child processes of the server: Argon2id's 64 MiB never enter
// the server's own address space, and a child killed is replaced without the server noticing
// more than the request it was deriving.
#include "server_test_frames.h"
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include "server/accounts/derivation_frames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

const QString email = QStringLiteral("derive@example.test");
const QString rightPassword = QStringLiteral("long enough 1234");

QCborMap credentials(const QString &password)
{
    QCborMap map;
    map.insert(QLatin1String("email"), email);
    map.insert(QLatin1String("password"), password);
    return map;
}

QByteArray procFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is `parent` and whose command line holds `marker`.
QList<pid_t> childrenOf(pid_t parent, const QByteArray &marker)
{
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric)
            continue;
        // "pid (comm) state ppid ...": the name may hold anything but not past the last ')'.
        const QByteArray stat = procFile(pid, "stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent && procFile(pid, "cmdline").contains(marker))
            found.append(pid);
    }
    return found;
}

// A "Name:   1234 kB" line of /proc/<pid>/status.
qint64 statusKiB(pid_t pid, const QByteArray &name)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class PasswordDerivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        m_server = std::make_unique<DocumentServerProcess>();
        const QList<pid_t> servers = childrenOf(::getpid(), m_server->schema().toUtf8());
        ASSERT_EQ(servers.size(), 1);
        m_serverPid = servers.first();
        m_device = std::make_unique<WireTestClient>();
        ASSERT_TRUE(m_device->open(m_server->url())) << m_server->errorOutput().toStdString();
    }

    QString signInCode(const QString &password)
    {
        return errorCodeOf(m_device->call(QStringLiteral("signIn"), credentials(password)));
    }

    QList<pid_t> derivingChildren() const
    {
        return childrenOf(m_serverPid, server::derivation::childArgument);
    }

    std::unique_ptr<DocumentServerProcess> m_server;
    pid_t m_serverPid = 0;
    std::unique_ptr<WireTestClient> m_device;
};

TEST_F(PasswordDerivationTest, DerivationsLeaveTheServersPeakMemoryAlone)
{
    // The peak set back to what the server holds now, so that only what follows counts.
    QFile clearRefs(QStringLiteral("/proc/%1/clear_refs").arg(m_serverPid));
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly));
    ASSERT_EQ(clearRefs.write("5"), 1);
    clearRefs.close();
    const qint64 peakBefore = statusKiB(m_serverPid, "VmHWM");
    ASSERT_GT(peakBefore, 0);

    m_device->ok(QStringLiteral("createAccount"), credentials(rightPassword));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signInCode(QStringLiteral("wrong password %1").arg(i)), QStringLiteral("invalid-credential")) << i;
    EXPECT_EQ(signInCode(rightPassword), QString());

    // Each derivation maps and fills 64 MiB: had one run here, the peak would have grown by as much.
    const qint64 grownKiB = statusKiB(m_serverPid, "VmHWM") - peakBefore;
    RecordProperty("peak_grown_kib", std::to_string(grownKiB));
    EXPECT_LT(grownKiB, 24 * 1024) << "the server's peak grew by " << grownKiB << " KiB";
    EXPECT_FALSE(derivingChildren().isEmpty());
}

TEST_F(PasswordDerivationTest, AKilledChildCostsAtMostTheRequestItWasDeriving)
{
    m_device->ok(QStringLiteral("createAccount"), credentials(rightPassword));
    ASSERT_EQ(signInCode(rightPassword), QString());
    const QList<pid_t> killed = derivingChildren();
    ASSERT_FALSE(killed.isEmpty());
    for (pid_t child : killed)
        ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Dead (a zombie until its thread's next request) before the next sign-in is sent.
    QDeadlineTimer deadline(WireTestClient::waitMs);
    for (pid_t child : killed) {
        while (!procFile(child, "stat").isEmpty() && !procFile(child, "stat").contains(") Z") && !deadline.hasExpired())
            QThread::msleep(10);
    }

    QStringList failures;
    QString code = signInCode(rightPassword);
    if (!code.isEmpty()) {
        failures << code;
        code = signInCode(rightPassword);
    }
    EXPECT_EQ(code, QString()) << "the sign-in after the one that failed";
    EXPECT_TRUE(failures.isEmpty() || failures == QStringList{QStringLiteral("internal-error")}) << failures.join(',').toStdString();
    EXPECT_TRUE(m_server->isRunning()) << m_server->errorOutput().toStdString();
}

} // namespace
