// The child process deriving passwords for the server: its answers are libsodium's, and a
// child that dies or talks nonsense fails the request without holding the caller.
#include "server/accounts/derivation_frames.h"
#include "server/accounts/password_deriver.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

#include <sodium.h>

using server::PasswordDeriver;

namespace {

QStringList serverDerivation()
{
    // Starts the built server binary with the argument that makes it a deriving child, so the
    // tests talk to the real child process.
    return {testsupport::buildPath("ORVANEL_SERVER_BIN"), QString::fromLatin1(server::derivation::childArgument)};
}

bool processGone(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the pid exists. A process that has ended but
    // was not waited for still exists, so true here means reaped as well as ended.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

QByteArray locallyDerived(quint64 passes, quint64 memoryBytes, const QByteArray &salt, const QByteArray &password)
{
    // The reference value: the same Argon2id derivation made in this process, 32 bytes long. The
    // salt must have libsodium's 16 bytes, as crypto_pwhash reads that many without being told a
    // length.
    QByteArray hash(32, '\0');
    EXPECT_EQ(crypto_pwhash(reinterpret_cast<unsigned char *>(hash.data()), size_t(hash.size()), password.constData(),
                            quint64(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()), passes,
                            size_t(memoryBytes), crypto_pwhash_ALG_ARGON2ID13),
              0);
    return hash;
}

TEST(PasswordDeriver, AnswersWhatLibsodiumDerivesAndEndsWithItsOwner)
{
    // sodium_init() returns 0 the first time and 1 when already initialised; only a negative
    // result is a failure.
    ASSERT_GE(sodium_init(), 0);
    // Declared outside the block so that the pid is still known once the deriver is destroyed.
    pid_t child = 0;
    {
        PasswordDeriver deriver(serverDerivation());
        const QByteArray password = "Tr3s-Secret! \xc3\xa9t\xc3\xa9";
        const std::optional<QByteArray> text = deriver.newHash(password);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << text->toStdString();
        // The hash text carries a random salt and differs at each call, so it is verified against
        // the password and not compared with a fixed text.
        EXPECT_EQ(crypto_pwhash_str_verify(text->constData(), password.constData(), quint64(password.size())), 0);
        child = deriver.childPid();
        EXPECT_GT(child, 0);

        // Small limits: what matters is that the bytes, NULs and lengths arrive whole.
        const QByteArray salt("0123456789abcdef");
        // The length 3 is given because a plain literal would stop at the NUL and send only "a".
        const QByteArray passwords[] = {QByteArray(), QByteArray("a\0b", 3),
                                        QByteArray(server::derivation::maxPasswordBytes, 'x')};
        for (const QByteArray &each : passwords)
            EXPECT_EQ(deriver.derive(1, 8192, salt, each), locallyDerived(1, 8192, salt, each)) << each.size();
        // Limits libsodium refuses: a failure, and the child goes on.
        EXPECT_FALSE(deriver.derive(0, 8192, salt, "x").has_value());
        EXPECT_EQ(deriver.childPid(), child);

        // Refused here, before anything is sent.
        const QByteArray tooLong(server::derivation::maxPasswordBytes + 1, 'x');
        EXPECT_FALSE(deriver.newHash(tooLong).has_value());
        EXPECT_FALSE(deriver.derive(1, 8192, salt, tooLong).has_value());
        EXPECT_FALSE(deriver.derive(1, 8192, "short salt", "x").has_value());
        EXPECT_EQ(deriver.childPid(), child);
    }
    // The owner gone, the child ended on its closed input and was reaped.
    EXPECT_TRUE(processGone(child));
}

TEST(PasswordDeriver, InterruptionsAreLeftToTheServerAndAKilledChildIsReplaced)
{
    struct Case {
        int signalNumber;
        bool survives;
    };
    for (const Case c : {Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGKILL, false}}) {
        PasswordDeriver deriver(serverDerivation());
        ASSERT_TRUE(deriver.newHash("first").has_value());
        const pid_t child = deriver.childPid();
        ASSERT_EQ(::kill(child, c.signalNumber), 0);
        // Waits for the kill to take effect, so the second request surely meets a dead child.
        // WNOWAIT leaves the ended child unreaped, which keeps that work for the deriver.
        if (!c.survives) {
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
        }
        EXPECT_TRUE(deriver.newHash("second").has_value()) << c.signalNumber;
        EXPECT_EQ(deriver.childPid() == child, c.survives) << c.signalNumber;
        if (!c.survives) {
            EXPECT_TRUE(processGone(child));
        }
    }
}

TEST(PasswordDeriver, AChildThatDiesOrTalksNonsenseFailsTheRequest)
{
    struct Case {
        const char *name;
        QStringList command;
    };
    const auto shell = [](const char *script) { return QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QLatin1String(script)}; };
    // The shell children read one byte first, so they answer only once a request has come. Their
    // answers are a status byte, four length bytes with the lowest first, then the content:
    // \000\040\000\000\000abc announces 32 bytes and brings 3. Where "exec sleep 30" follows, the
    // child stays alive, and the failure has to come from what was answered, not from a closed
    // pipe.
    const Case cases[] = {
        {"no such program", {QStringLiteral("/nonexistent/deriver")}},
        {"ends at once", shell("exit 0")},
        {"echoes the request", {QStringLiteral("/bin/cat")}},
        {"announces four gigabytes", shell("head -c 1 >/dev/null; printf '\\000\\377\\377\\377\\377'; exec sleep 30")},
        {"cuts its answer short", shell("head -c 1 >/dev/null; printf '\\000\\040\\000\\000\\000abc'")},
        {"answers no hash text", shell("head -c 1 >/dev/null; printf '\\000\\003\\000\\000\\000abc'; exec sleep 30")},
        {"answers a failure with bytes", shell("head -c 1 >/dev/null; printf '\\001\\003\\000\\000\\000abc'; exec sleep 30")},
    };
    for (const Case &c : cases) {
        PasswordDeriver deriver(c.command);
        EXPECT_FALSE(deriver.newHash("Tr3s-Secret!").has_value()) << c.name;
        // Killed and reaped: nothing is left waiting on it.
        EXPECT_EQ(deriver.childPid(), 0) << c.name;
    }
}

} // namespace
