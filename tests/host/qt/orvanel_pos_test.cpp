#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/auth/password_hash.h"
#include "platform/auth/sqlite_auth_database.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    // Stays -1 for a crash, a failed start or a run stopped at the time limit, so it matches none
    // of the codes 0, 1 and 2 that the tests expect.
    int exitCode = -1;
    QString output;
};

// The program copied into a folder of its own with the stand-in application in data/, started
// from another folder that holds a library of the same name.
class OrvanelPosProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the program is not started
        // from a half-built tree.
        ASSERT_TRUE(m_dir.isValid());
        // QFile::copy creates no folders, so both data folders have to exist before the copies are
        // made.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("bin/data")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere/data")));
        ASSERT_TRUE(QFile::copy(testsupport::buildPath("ORVANEL_POS_BIN"), program()));
        ASSERT_TRUE(QFile::copy(testsupport::buildPath("STAND_IN_APP_LIB"), besideProgram()));
        // The decoy: a library that would load just as well, placed where a search relative to the
        // working folder would find it.
        ASSERT_TRUE(QFile::copy(testsupport::buildPath("STAND_IN_APP_LIB"), path(QStringLiteral("elsewhere/data/app.so"))));
    }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString program() const { return path(QStringLiteral("bin/orvanel_pos")); }
    QString besideProgram() const { return path(QStringLiteral("bin/data/app.so")); }

    // Starts the copied program, hands it the whole input at once and waits for its end. An empty
    // standInMode leaves ORVANEL_STAND_IN_APP as inherited; an empty database selects pos.sqlite
    // in the temporary folder, the file the password test also opens directly.
    ProgramRun runProgram(const QStringList &arguments, const QString &standInMode = {}, const QByteArray &input = {},
                          const QString &database = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Read anew at each run, so useScreen() takes effect only for runs started after it.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), m_platform);
        // The software renderer of Qt Quick needs no GPU, so a first frame also comes on a machine
        // without one.
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("ORVANEL_DATABASE"), database.isEmpty() ? path(QStringLiteral("pos.sqlite")) : database);
        environment.insert(QStringLiteral("ORVANEL_DATA_DIR"), path(QStringLiteral("local")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("xdg")));
        if (!standInMode.isEmpty())
            environment.insert(QStringLiteral("ORVANEL_STAND_IN_APP"), standInMode);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path(QStringLiteral("elsewhere")));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), arguments);
        process.write(input);
        // Closes the channel once the pending bytes are written. The child then meets an end of
        // file, so a prompt with no input left ends instead of waiting for the time limit.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            // kill() does not wait, so a second wait lets the process end before its output is
            // collected.
            process.kill();
            process.waitForFinished();
            return {-1, QString::fromLocal8Bit(process.readAll())};
        }
        // An exit code means something only after a normal exit; a crash is turned into -1.
        ProgramRun result{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromLocal8Bit(process.readAll())};
        return result;
    }

    // An offscreen screen of the given size instead of the platform's default 800 x 600.
    void useScreen(int width, int height)
    {
        // Opening with WriteOnly truncates the file, so a later call in the same test replaces the
        // earlier screen.
        const QString config = path(QStringLiteral("screen.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
        // The file is flushed and closed when the method returns, before a run can read it.
        m_platform = QStringLiteral("offscreen:configfile=") + config;
    }

    // Owns the whole tree; the copies, the database and the screen file go away with the fixture.
    QTemporaryDir m_dir;
    QString m_platform = QStringLiteral("offscreen");
};

// The argument with a space must arrive in one piece, and the exact list also shows that the
// program's own name is not handed on. The default screen of 800 x 600 is too small for the
// window, which is still expected at 10, 10 in full size.
TEST_F(OrvanelPosProgram, OpensItsWindowWithTheApplicationBesideItAndExitsZeroOnceClosed)
{
    const ProgramRun result = runProgram({QStringLiteral("--table"), QStringLiteral("b c")});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const QStringList lines = result.output.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("library ") + besideProgram())) << result.output.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("window Zelto Restaurants 10 10 1280 720"))) << result.output.toStdString();
    const QStringList arguments = lines.filter(QRegularExpression(QStringLiteral("^argument ")));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("argument --table"), QStringLiteral("argument b c")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("plugins database,authentication,core,share,url_launcher")))
        << result.output.toStdString();
}

// The usual origin gives way only when that makes the window fit. On 1285 x 725 the free room is
// 1285 - 1280 = 5 and 725 - 720 = 5, hence 5, 5; on 1920 x 1080 the window stays at 10, 10.
TEST_F(OrvanelPosProgram, TheWindowLiesWhollyOnAScreenThatCanHoldIt)
{
    const struct {
        int width;
        int height;
        const char *window;
    } screens[] = {
        // 5 px short of the room (10, 10) needs; not 1280 x 720 itself, where this platform would
        // push a window at (0, 0) in by its 2 px frame.
        {1285, 725, "window Zelto Restaurants 5 5 1280 720"},
        {1920, 1080, "window Zelto Restaurants 10 10 1280 720"},
    };
    for (const auto &screen : screens) {
        useScreen(screen.width, screen.height);
        const ProgramRun result = runProgram({});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_TRUE(result.output.split(QLatin1Char('\n')).contains(QLatin1String(screen.window)))
            << screen.width << "x" << screen.height << "\n" << result.output.toStdString();
    }
}

// The library loads here, but its entry returns 1 before it connects to the first frame, so no
// window line can be printed and the program has to pass the failure on.
TEST_F(OrvanelPosProgram, ExitsOneWithoutAWindowWhenTheRootViewCannotLoad)
{
    const ProgramRun result = runProgram({}, QStringLiteral("broken-root-view"));
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_FALSE(result.output.contains(QStringLiteral("window "))) << result.output.toStdString();
}

TEST_F(OrvanelPosProgram, NeverLoadsALibraryFromTheWorkingFolder)
{
    ASSERT_TRUE(QFile::remove(besideProgram()));
    const ProgramRun result = runProgram({});
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_TRUE(result.output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^library "))).isEmpty())
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("Bibliotheque de l'application introuvable")))
        << result.output.toStdString();
}

// The order carries the proof: refused runs come first and share one store, then the old password
// and the session must still hold, and only then does an accepted run replace the one and end the
// other.
TEST_F(OrvanelPosProgram, ResetsAPasswordOfTheEmbeddedStoreAskedTwiceAndEndsItsSessions)
{
    const QString database = path(QStringLiteral("pos.sqlite"));
    const QByteArray session = QByteArray(32, 's');
    {
        // The scope ends this object before a child process opens the same file.
        auth::SqliteAuthDatabase accounts(database);
        auth::AccountRecord chef;
        chef.user.uid = QStringLiteral("chef-uid");
        chef.user.email = QStringLiteral("chef@bistro.fr");
        chef.passwordHash = auth::hashPassword(QStringLiteral("ancien-secret"));
        accounts.insertAccount(chef, QDateTime::currentDateTimeUtc());
        accounts.replaceSession({}, session, chef.user.uid, QDateTime::currentDateTimeUtc());
    }
    const QString command = QStringLiteral("--reset-password");
    // Exit code 1 stands for a reset that was refused: two different entries, "abc" with 3
    // characters where 6 are needed, no input at all, or an unknown account. Exit code 2 stands
    // for a call that is wrong in itself, such as a third argument.
    const struct {
        QStringList arguments;
        QByteArray typed;
        int exitCode;
        const char *says;
    } refusals[] = {
        {{command, QStringLiteral("chef@bistro.fr")}, "nouveau-1\nnouveau-2\n", 1, "pas identiques"},
        {{command, QStringLiteral("chef@bistro.fr")}, "abc\nabc\n", 1, "au moins 6 caracteres"},
        {{command, QStringLiteral("chef@bistro.fr")}, "", 1, "aucun mot de passe"},
        {{command, QStringLiteral("inconnu@bistro.fr")}, "nouveau-1\nnouveau-1\n", 1, "Aucun compte"},
        // Never a password on the command line.
        {{command, QStringLiteral("chef@bistro.fr"), QStringLiteral("nouveau-1")}, "", 2, "Usage"},
    };
    for (const auto &refusal : refusals) {
        const ProgramRun run = runProgram(refusal.arguments, {}, refusal.typed);
        EXPECT_EQ(run.exitCode, refusal.exitCode) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(refusal.says))) << run.output.toStdString();
    }
    // The two entries match, so the refusal can only come from the database setting, which names a
    // server instead of a local file.
    const ProgramRun remote = runProgram({command, QStringLiteral("chef@bistro.fr")}, {}, "nouveau-1\nnouveau-1\n",
                                         QStringLiteral("wss://caisse.bistro.fr:8443"));
    EXPECT_EQ(remote.exitCode, 2) << remote.output.toStdString();
    EXPECT_TRUE(remote.output.contains(QStringLiteral("serveur de documents"))) << remote.output.toStdString();
    {
        // None of the six refused runs may have changed the stored hash or dropped the session.
        auth::SqliteAuthDatabase accounts(database);
        EXPECT_TRUE(auth::verifyPassword(accounts.findByEmail(QStringLiteral("chef@bistro.fr"))->passwordHash,
                                         QStringLiteral("ancien-secret")));
        EXPECT_TRUE(accounts.sessionUid(session).has_value());
    }

    const ProgramRun done = runProgram({command, QStringLiteral(" Chef@Bistro.fr")}, {}, "nouveau-1\nnouveau-1\n");
    EXPECT_EQ(done.exitCode, 0) << done.output.toStdString();
    // Both output channels are merged, so this covers the prompts as well as the error output.
    EXPECT_FALSE(done.output.contains(QStringLiteral("nouveau-1"))) << "the password was shown";
    EXPECT_FALSE(done.output.contains(QStringLiteral("window "))) << "a command opens no window";
    auth::SqliteAuthDatabase accounts(database);
    EXPECT_TRUE(auth::verifyPassword(accounts.findByEmail(QStringLiteral("chef@bistro.fr"))->passwordHash,
                                     QStringLiteral("nouveau-1")));
    EXPECT_FALSE(accounts.sessionUid(session).has_value()) << "the session of the old password stays";
}

} // namespace
