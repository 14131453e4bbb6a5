// orvanel_attack: one honest device reading and committing on a TLS document server with
// its real rules, alone and then beside each flood a hostile device can make, one after
// another in one run; the server's resident memory sampled throughout. Prints a table: the
// honest read-and-commit p99 in each phase beside its figure alone, and the server's
// largest VmRSS.
//
//   ORVANEL_TEST_PG_URL=postgresql://... build/bench/load/orvanel_attack
//
// Every connection goes to 127.0.0.1; the hostile ones come from other loopback addresses
// (127.0.0.10 to 127.0.0.130), as hostile devices elsewhere would. Each flood is bounded in
// count and time, and the run stops by itself (about three minutes).
#include "docdb_bench_support.h"
#include "flood.h"
#include "handshake_flood.h"
#include "honest_device.h"
#include "idle_connections_flood.h"
#include "listener_recheck_flood.h"
#include "listeners_backlog_flood.h"
#include "load_clock.h"
#include "server_process.h"
#include "sign_in_flood.h"
#include "silent_connections_flood.h"
#include "unread_answers_flood.h"

#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write.h"

#include <QCborArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUuid>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace load;
using benchsupport::percentile;
using benchsupport::turnLoopFor;

namespace {

// The paths below are built from this one, and variables at namespace scope are initialised from
// top to bottom within a file, so it has to stay above them.
const QString restaurant = QStringLiteral("restaurants/r1");
const QString honestOrder = restaurant + QStringLiteral("/room_orders/honest");
const QString largeOrder = restaurant + QStringLiteral("/room_orders/large");
constexpr int largeNoteBytes = 1024 * 1024;

struct Options {
    int phaseSeconds = 15;
    int roundsPerSecond = 20;
    // Names of the floods to run (all when empty), to look into one of them.
    QStringList floods;
    QString server;
    QByteArray databaseUrl;
};

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An honest device beside hostile ones, on one document server."));
    parser.addHelpOption();
    const QCommandLineOption phase(QStringLiteral("phase-seconds"), QStringLiteral("Measured time of each phase."),
                                   QStringLiteral("s"), QStringLiteral("15"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Honest read-and-commits per second."),
                                    QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The orvanel_server program."),
                                    QStringLiteral("path"), QStringLiteral(ORVANEL_SERVER_BIN));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("libpq URL (default: ORVANEL_TEST_PG_URL)."), QStringLiteral("url"),
                                      QString::fromUtf8(qgetenv("ORVANEL_TEST_PG_URL")));
    const QCommandLineOption floods(QStringLiteral("floods"),
                                    QStringLiteral("Floods to run: sign-in,handshake,unread,listeners,idle,backlog,silent (default: all)."),
                                    QStringLiteral("list"));
    parser.addOptions({phase, rounds, floods, server, database});
    parser.process(app);
    Options options;
    // toInt() gives 0 for text that is no number, and the clamp turns that into the lowest value
    // too: "abc" gives 1 second, 500 gives 120.
    options.phaseSeconds = std::clamp(parser.value(phase).toInt(), 1, 120);
    // At least 1, since main divides 1000 ms by it; at most 200, which leaves 5 ms between rounds.
    options.roundsPerSecond = std::clamp(parser.value(rounds).toInt(), 1, 200);
    if (parser.isSet(floods))
        options.floods = parser.value(floods).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.server = parser.value(server);
    options.databaseUrl = parser.value(database).toUtf8();
    return options;
}

// The generator and the server (which inherits it) each hold a socket per idle connection.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // A process may raise its soft limit only as far as the hard one: a hard limit of 4096
        // gives 4096, one of 1048576 gives 65536.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// One request on a client of this thread, waited for; its "ok" value, or nothing (said on stderr).
std::optional<QCborMap> call(ProtocolClient &client, const QString &op, const QCborMap &arguments)
{
    // Stays empty on a refusal or after 60 s without an answer, so a caller can tell either from
    // an "ok" that is an empty map.
    std::optional<QCborMap> answer;
    bool answered = false;
    client.request(op, arguments, [&](const QCborMap &frame) {
        answered = true;
        const QCborValue ok = okValue(frame, [&](const QString &what) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(op), qPrintable(what));
        });
        if (!ok.isUndefined())
            answer = ok.toMap();
    });
    benchsupport::LoopWait wait([&] { return answered; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { wait.check(); });
    poll.start(5);
    wait.wait(60000);
    return answer;
}

// A failure is printed but does not end the wait, so a connection that cannot be made costs the
// full 30 s and then gives null. Used for the open server and the TLS one alike.
std::unique_ptr<ProtocolClient> openClient(const QUrl &url)
{
    auto client = std::make_unique<ProtocolClient>();
    client->acceptAnyCertificate();
    client->onFailure([](const QString &what) { std::fprintf(stderr, "setup: %s\n", qPrintable(what)); });
    bool ready = false;
    client->open(url, [&] { ready = true; });
    benchsupport::LoopWait wait([&] { return ready; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { wait.check(); });
    poll.start(5);
    return wait.wait(30000) ? std::move(client) : nullptr;
}

// Sends one Set as a commit of its own, with a new id and no preconditions, so it does not depend
// on what the document held before. True only when the server answered with an "ok" value.
bool layOut(ProtocolClient &author, const QString &path, const docdb::Map &data)
{
    QCborMap arguments;
    arguments.insert(QLatin1String("commitId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    arguments.insert(QLatin1String("writes"), docdb::wire::encodeWrites({docdb::Write{docdb::Write::Kind::Set, path, data}}));
    arguments.insert(QLatin1String("preconditions"), QCborArray());
    return call(author, QStringLiteral("commit"), arguments).has_value();
}

// A signed-in account, staff of the restaurant, on a connection of its own kept open.
struct Account {
    QString uid;
    QString secret;
    std::unique_ptr<ProtocolClient> connection;
};

// Works over two connections: the account is created on the ruled server, then its staff document
// is written through `author`, which main connects to the open server. The order is fixed, because
// the document's path needs the uid from the answer. Empty if opening, creating or writing fails.
std::optional<Account> staffAccount(const QUrl &ruled, ProtocolClient &author, const QString &email)
{
    Account account;
    account.connection = openClient(ruled);
    if (!account.connection)
        return std::nullopt;
    QCborMap credentials;
    credentials.insert(QLatin1String("email"), email);
    credentials.insert(QLatin1String("password"), QStringLiteral("long enough 1234"));
    const std::optional<QCborMap> created = call(*account.connection, QStringLiteral("createAccount"), credentials);
    if (!created)
        return std::nullopt;
    account.uid = created->value(QLatin1String("user")).toMap().value(QLatin1String("uid")).toString();
    account.secret = created->value(QLatin1String("secret")).toString();
    const docdb::Map member{{QStringLiteral("role"), docdb::Value(QStringLiteral("staff"))},
                            {QStringLiteral("active"), docdb::Value(true)}};
    if (!layOut(author, restaurant + QStringLiteral("/staff/") + account.uid, member))
        return std::nullopt;
    return account;
}

// The server's largest resident memory since the last take().
class MemorySampler {
public:
    // The timer fires only while the main thread turns its event loop, so readings are taken
    // inside turnLoopFor; a peak shorter than the 100 ms between two readings can go by unseen.
    explicit MemorySampler(qint64 pid) : m_pid(pid)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(100);
        sample();
    }
    // Ends one period and starts the next, whose maximum begins at the memory of that moment and
    // not at 0. Readings of 80, 210 and 95 MB give 210, and the next period starts from about 95.
    double take()
    {
        sample();
        return std::exchange(m_largestMb, residentMemory(m_pid).currentMb);
    }

private:
    void sample() { m_largestMb = std::max(m_largestMb, residentMemory(m_pid).currentMb); }

    qint64 m_pid;
    QTimer m_timer;
    double m_largestMb = 0;
};

struct PhaseFigures {
    QString name;
    // Empty when no round fell in the measured time; the table then shows a dash and the targets
    // count as missed.
    std::vector<double> roundsMs;
    double largestRssMb = 0;
    QString tally;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the servers are started, because a child process takes over the limits in
    // force at that moment.
    raiseOpenFileLimit();
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    // Exit codes: 2 when the run could not start, 1 when the set-up failed or a target was missed,
    // 0 when the targets were met.
    if (options.databaseUrl.isEmpty()) {
        std::fprintf(stderr, "no database: set ORVANEL_TEST_PG_URL or --database\n");
        return 2;
    }

    // An open server lays the documents out; the measured one has TLS and the real rules.
    ServerProcess layout(options.server, options.databaseUrl);
    ServerProcess::Options ruledOptions;
    ruledOptions.openRules = false;
    // Both servers work on the same stored documents, so what the open one writes is there for the
    // ruled one. `layout` is declared first and therefore destroyed last, which keeps this pointer
    // valid for as long as `server` lives.
    ruledOptions.sameSchemasAs = &layout;
    ruledOptions.arguments = {QStringLiteral("--cert"), QStringLiteral(ORVANEL_BENCH_CERTIFICATES "/test_server_cert.pem"),
                              QStringLiteral("--key"), QStringLiteral(ORVANEL_BENCH_CERTIFICATES "/test_server_key.pem")};
    ServerProcess server(options.server, options.databaseUrl, ruledOptions);
    if (!layout.start() || !server.start())
        return 2;

    const std::unique_ptr<ProtocolClient> author = openClient(layout.url());
    if (!author || !layOut(*author, honestOrder, {{QStringLiteral("table"), docdb::Value(QStringLiteral("T1"))}})
        || !layOut(*author, largeOrder, {{QStringLiteral("note"), docdb::Value(QString(largeNoteBytes, QLatin1Char('x')))}})) {
        std::fprintf(stderr, "the orders could not be laid out\n");
        return 1;
    }
    std::optional<Account> honest = staffAccount(server.url(), *author, QStringLiteral("honest@example.test"));
    std::optional<Account> reader = staffAccount(server.url(), *author, QStringLiteral("unread@example.test"));
    std::optional<Account> listener = staffAccount(server.url(), *author, QStringLiteral("listens@example.test"));
    if (!honest || !reader || !listener) {
        std::fprintf(stderr, "the accounts could not be made\n");
        return 1;
    }

    MemorySampler memory(server.pid());
    const QUrl url = server.url();
    // The lambda runs on the device's thread and reads main's variables by reference; they are
    // declared earlier and outlive it. 1000 / 20 gives a round every 50 ms; the division is whole,
    // so 30 a second gives 33 ms.
    ObjectThread<HonestDevice> device([&] {
        return new HonestDevice(url, honest->secret, honestOrder, std::chrono::milliseconds(1000 / options.roundsPerSecond));
    });
    // object() is null until the other thread has made the device, hence the test before
    // isReady(). Waits about 30 s at most.
    for (int waited = 0; waited < 30000 && !(device.object() && device.object()->isReady()); waited += 50)
        turnLoopFor(50);

    struct Attack {
        const char *key;
        const char *name;
        std::function<Flood *()> make;
    };
    const QString listenerMember = restaurant + QStringLiteral("/staff/") + listener->uid;
    // A large order of its own for each connection of the backlog flood.
    QStringList backlogOrders;
    // One path for each of the 16 that opens the Shape below, so the two numbers change together.
    for (int i = 0; i < 16; ++i)
        backlogOrders << restaurant + QStringLiteral("/room_orders/backlog-%1").arg(i);
    // "alone" has to stay first: the report takes phases.front() as the baseline. The makers run
    // later, on the flood's thread, and capture main's variables by reference.
    const std::vector<Attack> attacks{
        {"alone", "alone", nullptr},
        {"sign-in", "sign-in flood", [&] { return new SignInFlood(url, 40, 10); }},
        {"handshake", "TLS handshake flood", [&] { return new HandshakeFlood(url, 230, 4, 60); }},
        {"unread", "unread answers", [&] { return new UnreadAnswersFlood(url, reader->secret, largeOrder, 20, 600, 70); }},
        {"listeners", "listener re-checks", [&] { return new ListenerRecheckFlood(url, listener->secret, listenerMember, 2000, 10, 100); }},
        {"idle", "idle connections", [&] { return new IdleConnectionsFlood(url, 2000, 250, 110); }},
        {"backlog", "listeners backlog", [&] {
             return new ListenersBacklogFlood(url, layout.url(), reader->secret, backlogOrders,
                                              ListenersBacklogFlood::Shape{16, 10, 2, 140});
         }},
        {"silent", "silent after TLS", [&] { return new SilentConnectionsFlood(url, 256, 200); }},
    };
    // Leaves the flood 2 s to build up before the measured time starts. With the 3 s of settling
    // and the default 15 s a phase takes 20 s, and the eight phases 160 s.
    constexpr int rampMs = 2000;
    constexpr int settleMs = 3000;
    std::vector<PhaseFigures> phases;
    memory.take();
    for (const Attack &attack : attacks) {
        // The phase alone has no make and so runs whatever --floods says, since the ratios are
        // worked out against it.
        if (attack.make && !options.floods.isEmpty() && !options.floods.contains(QLatin1String(attack.key)))
            continue;
        PhaseFigures figures{QString::fromLatin1(attack.name), {}, 0, QString()};
        std::unique_ptr<ObjectThread<Flood>> flood;
        if (attack.make)
            flood = std::make_unique<ObjectThread<Flood>>(attack.make);
        turnLoopFor(rampMs);
        const qint64 from = steadyNs();
        turnLoopFor(options.phaseSeconds * 1000);
        const qint64 to = steadyNs();
        // stop() blocks this thread until the lambda has run on the flood's thread and the flood
        // is deleted, so the tally can be written straight into a local here. The later
        // destruction of `flood` finds the thread ended and does nothing more.
        if (flood)
            flood->stop([&](Flood &ended) { figures.tally = ended.tally(); });
        turnLoopFor(settleMs);
        figures.roundsMs = device.object()->roundsBetween(from, to);
        // Taken after settling, so the maximum covers the build-up and the settling as well as the
        // measured time.
        figures.largestRssMb = memory.take();
        phases.push_back(std::move(figures));
        std::fprintf(stderr, "%s done\n", attack.name);
    }
    // Read before stop(), which deletes the device and leaves object() null.
    const int honestFailures = device.object()->failures();
    device.stop([](HonestDevice &) {});

    std::printf("\nhonest read-and-commit (get then commit of one order, %d a second, TLS, real rules); "
                "%d s measured per phase\n\n",
                options.roundsPerSecond, options.phaseSeconds);
    std::printf("%-22s %8s %8s %8s %8s %12s\n", "phase", "p50 ms", "p99 ms", "x alone", "rounds", "max RSS MB");
    // With no rounds alone the baseline is 0 and the ratios are shown as 0; the run still misses,
    // because the empty phase clears `met` below.
    const double alone = phases.front().roundsMs.empty() ? 0 : percentile(phases.front().roundsMs, 0.99);
    bool met = honestFailures == 0;
    for (const PhaseFigures &phase : phases) {
        if (phase.roundsMs.empty()) {
            std::printf("%-22s %8s\n", qPrintable(phase.name), "-");
            met = false;
            continue;
        }
        const double p99 = percentile(phase.roundsMs, 0.99);
        const double ratio = alone > 0 ? p99 / alone : 0;
        // Once false it stays false. With 8 ms alone, 14 ms beside a flood is 1.75 and passes, 17
        // ms is 2.13 and misses; exactly 2.0 passes, exactly 512 MB does not.
        met = met && ratio <= 2.0 && phase.largestRssMb < 512;
        std::printf("%-22s %8.1f %8.1f %8.2f %8zu %12.1f\n", qPrintable(phase.name), percentile(phase.roundsMs, 0.5), p99,
                    ratio, phase.roundsMs.size(), phase.largestRssMb);
    }
    std::printf("\n");
    for (const PhaseFigures &phase : phases) {
        if (!phase.tally.isEmpty())
            std::printf("%-22s %s\n", qPrintable(phase.name), qPrintable(phase.tally));
    }
    std::printf("\ntargets: p99 beside each flood at most 2x alone; VmRSS under 512 MB throughout\n");
    std::printf("honest device failures: %d; targets %s\n", honestFailures, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
