// orvanel_fuzz: damaged and extreme frames of every request a device can send, on a few
// connections at once, against one document server for a given time. Every frame must be
// answered (an answer or an error, pushes aside) and the server must stay up; the run ends
// with a check that a fresh device is still served. Meant for the sanitizer build:
//
//   ORVANEL_TEST_PG_URL=postgresql://... build/bench/load/orvanel_fuzz
//       --server build-asan/bin/orvanel_server --seconds 600 2>server.log     (one line)
//
// The server's own log (and any sanitizer report) goes to stderr; the tally to stdout.
// Exit 0 only when every frame was answered and the server is still up and serving.
#include "protocol_client.h"
#include "server_process.h"

#include "platform/docdb/query.h"
#include "platform/docdb/wire/wire_codec.h"
#include "platform/docdb/write.h"

#include <QCborArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

using namespace load;

namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

QCborMap request(const QString &op, QCborMap arguments = {})
{
    arguments.insert(QLatin1String("op"), op);
    return arguments;
}

// Valid requests of every operation, the starting points of the damage.
QList<QCborMap> seedRequests()
{
    using docdb::Value;
    using docdb::Write;
    // The Set and Merge commits write the document that the listen seeds watch, so undamaged
    // frames can bring pushes as well as answers.
    const QString path = QStringLiteral("restaurants/r1/room_orders/o1");
    const docdb::Map data{{QStringLiteral("table"), Value(QStringLiteral("T1"))},
                          {QStringLiteral("n"), Value(qint64(3))},
                          {QStringLiteral("at"), Value(docdb::Timestamp{1'700'000'000'000'000})},
                          {QStringLiteral("lines"), Value(docdb::Array{Value(1.5), Value(QStringLiteral("x"))})},
                          {QStringLiteral("nested"), Value(docdb::Map{{QStringLiteral("a"), Value(true)}})}};
    const auto commit = [](const QList<Write> &writes, const QList<docdb::ReadVersion> &preconditions = {}) {
        QCborMap arguments;
        // Drawn once for each list of seeds, so an undamaged commit sent twice carries the same
        // id, while stillServes builds a list of its own and gets a new one. The global generator
        // does not follow --seed, so these ids differ from run to run.
        arguments.insert(QLatin1String("commitId"), QStringLiteral("c-%1").arg(QRandomGenerator::global()->generate64()));
        arguments.insert(QLatin1String("writes"), docdb::wire::encodeWrites(writes));
        arguments.insert(QLatin1String("preconditions"), docdb::wire::encodeReadVersions(preconditions));
        return request(QStringLiteral("commit"), arguments);
    };
    // The document above passes both filters: its n is 3, greater than 1, and its table is T1. The
    // Merge seed adds 2 to n, which gives 5 and still passes.
    const docdb::Query query = docdb::Query{QStringLiteral("restaurants/r1/room_orders")}
                                   .where(QStringLiteral("n"), docdb::FilterOp::Greater, Value(qint64(1)))
                                   .where(QStringLiteral("table"), docdb::FilterOp::In,
                                          Value(docdb::Array{Value(QStringLiteral("T1")), Value(QStringLiteral("T2"))}))
                                   .orderedBy(QStringLiteral("n"), true)
                                   .limitedTo(10);
    QCborMap hello;
    hello.insert(QLatin1String("version"), docdb::wire::protocolVersion);
    QCborMap get;
    get.insert(QLatin1String("path"), path);
    QCborMap queryArguments;
    queryArguments.insert(QLatin1String("query"), docdb::wire::encodeQuery(query));
    QCborMap listenDocument = get;
    listenDocument.insert(QLatin1String("listen"), 1);
    listenDocument.insert(QLatin1String("since"), 5);
    QCborMap listenQuery = queryArguments;
    listenQuery.insert(QLatin1String("listen"), 2);
    QCborMap unlisten;
    unlisten.insert(QLatin1String("listen"), 1);
    QCborMap account;
    account.insert(QLatin1String("email"), QStringLiteral("fuzz@example.test"));
    account.insert(QLatin1String("password"), QStringLiteral("long enough 1234"));
    QCborMap resume;
    resume.insert(QLatin1String("secret"), QStringLiteral("0123456789abcdef"));
    QCborMap reset;
    reset.insert(QLatin1String("email"), QStringLiteral("fuzz@example.test"));
    // The order is relied on by position: Mutator::frame mostly leaves out the last three, which
    // carry a password or ask for a reset, and stillServes takes entry 3, the plain Set. A new
    // seed goes between entry 3 and those three.
    return {
        request(QStringLiteral("hello"), hello),
        request(QStringLiteral("get"), get),
        request(QStringLiteral("query"), queryArguments),
        commit({Write{Write::Kind::Set, path, data}}),
        commit({Write{Write::Kind::Merge, path,
                      {{QStringLiteral("n"), Value::increment(qint64(2))},
                       {QStringLiteral("at"), Value::serverTimestamp()},
                       {QStringLiteral("lines"), Value::arrayUnion({Value(qint64(7))})}}},
                Write{Write::Kind::Update, path, {{QStringLiteral("nested.a"), Value::deleteField()}}}},
               {docdb::ReadVersion{path, 3}}),
        commit({Write{Write::Kind::Delete, path + QStringLiteral("x"), {}}}),
        request(QStringLiteral("listen"), listenDocument),
        request(QStringLiteral("listen"), listenQuery),
        request(QStringLiteral("unlisten"), unlisten),
        request(QStringLiteral("resume"), resume),
        request(QStringLiteral("signOut")),
        request(QStringLiteral("signIn"), account),
        request(QStringLiteral("createAccount"), account),
        request(QStringLiteral("sendPasswordReset"), reset),
    };
}

// Damage, from the structure down to the bytes, with the ends of every integer type planted often.
class Mutator {
public:
    // Equal seeds give the same run of random numbers; an extra draw anywhere shifts the choices
    // for the frames after it.
    explicit Mutator(quint64 seed) : m_random(seed) {}

    // Of the 14 seeds, bounded(11) picks entries 0 to 10; one time in fifty bounded(14) can also
    // reach 11 to 13. The chosen map is a copy, so damage does not reach the seeds.
    QByteArray frame(const QList<QCborMap> &seeds, qint64 id)
    {
        // Mostly the costly password operations left out: they are few and rate-limited.
        QCborMap base = seeds[m_random.bounded(seeds.size() - (m_random.bounded(50) == 0 ? 0 : 3))];
        base.insert(QLatin1String("id"), id);
        // Of six equal cases two damage the structure, one the structure and then the bytes, two
        // plant heads in an otherwise valid encoding, and one sends the request whole.
        switch (m_random.bounded(6)) {
        case 0:
        case 1:
            return QCborValue(mutate(base, 0)).toCbor();
        case 2:
            return plantIntegerHeads(QCborValue(base).toCbor());
        case 3:
            return flipBytes(QCborValue(mutate(base, 0)).toCbor());
        case 4:
            return lyingLength(QCborValue(base).toCbor());
        default:
            return QCborValue(base).toCbor(); // a valid one now and then: listeners, documents to push
        }
    }

private:
    QCborValue interesting()
    {
        // Built once and shared by the connections, which run on one thread. Several values sit at
        // or past a limit: 2^31 is one more than a 32-bit int holds, 2^53 ends the range in which
        // a double holds each whole number, and 9.3e18 is beyond the largest qint64, about
        // 9.22e18.
        static const QList<QCborValue> values = {
            QCborValue(int64Max), QCborValue(int64Max - 1), QCborValue(int64Min), QCborValue(int64Min + 1),
            QCborValue(qint64(-1)), QCborValue(qint64(0)), QCborValue(qint64(1) << 53), QCborValue(qint64(1) << 31),
            QCborValue(std::numeric_limits<double>::quiet_NaN()), QCborValue(std::numeric_limits<double>::infinity()),
            QCborValue(-std::numeric_limits<double>::infinity()), QCborValue(-0.0), QCborValue(1e308),
            QCborValue(9.3e18), QCborValue(-9.3e18), QCborValue(nullptr), QCborValue(QCborValue::Undefined),
            QCborValue(true), QCborValue(QString()), QCborValue(QStringLiteral("..")),
            QCborValue(QStringLiteral("restaurants/r1/../r2/staff/x")), QCborValue(QStringLiteral("a//b")),
            QCborValue(QStringLiteral("restaurants/r1/room_orders")), QCborValue(QString(20000, QLatin1Char('p'))),
            QCborValue(QStringLiteral("\u00e9\U0001F600\u0000x")), QCborValue(QByteArray(64, '\xff')),
            QCborValue(QCborArray{}), QCborValue(QCborMap{}), QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("x")),
            QCborValue(QCborTag(1), QCborValue(int64Max)), QCborValue(QCborTag(int64Max), QCborValue(1)),
            QCborValue(QCborSimpleType(200)),
        };
        return values[m_random.bounded(values.size())];
    }

    // Follows a single path down and changes one entry per level, so the rest of the request keeps
    // its valid form. Each level has one chance in four of being replaced whole; at the root that
    // loses the id and the op with it.
    QCborValue mutate(const QCborValue &value, int depth)
    {
        // Depth 7 is replaced without a draw, which bounds the recursion; values nested deeper are
        // not reached.
        if (depth > 6 || m_random.bounded(4) == 0)
            return interesting();
        if (value.isMap()) {
            QCborMap map = value.toMap();
            // An empty map has no entry to pick, so it gains one; the new key may be any of the
            // values above, not just text.
            if (map.isEmpty() || m_random.bounded(8) == 0) {
                map.insert(interesting(), interesting());
                return map;
            }
            const QCborValue key = map.keys().at(m_random.bounded(map.size()));
            // An id is not removed here, but the other branch may replace its value.
            if (m_random.bounded(6) == 0 && key != QCborValue(QLatin1String("id")))
                map.remove(key);
            else
                map.insert(key, mutate(map.value(key), depth + 1));
            return map;
        }
        if (value.isArray()) {
            QCborArray array = value.toArray();
            if (array.isEmpty() || m_random.bounded(6) == 0) {
                // bounded(1, 4) excludes its upper end, so one to three elements are added.
                // Appending the array to itself puts a copy inside, which nests it deeper: [a]
                // becomes [a, [a]] and then [a, [a], [a, [a]]].
                for (int n = m_random.bounded(1, 4); n > 0; --n)
                    array.append(m_random.bounded(2) ? interesting() : QCborValue(array));
                return array;
            }
            const qsizetype at = m_random.bounded(array.size());
            array[at] = mutate(array.at(at), depth + 1);
            return array;
        }
        if (value.isTag())
            return QCborValue(value.tag(), mutate(value.taggedValue(), depth + 1));
        return interesting();
    }

    // Integer heads of 8 bytes (2^63-1, 2^64-1, -2^63, -2^64) put in place of bytes of the frame.
    QByteArray plantIntegerHeads(QByteArray bytes)
    {
        static const QList<QByteArray> heads = {
            QByteArray("\x1b\x7f\xff\xff\xff\xff\xff\xff\xff", 9), QByteArray("\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 9),
            QByteArray("\x3b\x7f\xff\xff\xff\xff\xff\xff\xff", 9), QByteArray("\x3b\xff\xff\xff\xff\xff\xff\xff\xff", 9),
            QByteArray("\x1a\xff\xff\xff\xff", 5), QByteArray("\xfb\x7f\xf8\x00\x00\x00\x00\x00\x01", 9),
        };
        for (int n = m_random.bounded(1, 3); n > 0; --n) {
            const qsizetype at = m_random.bounded(bytes.size());
            bytes.insert(at, heads[m_random.bounded(heads.size())]);
            // Takes out one or two of the old bytes behind a nine-byte head, at most as many as
            // are left. A 40-byte frame with such a head put in at 10 is 49 bytes long, loses
            // bytes from 19 on and ends at 47 or 48.
            bytes.remove(at + 9, std::min<qsizetype>(m_random.bounded(1, 3), bytes.size() - at - 9));
        }
        return bytes;
    }

    QByteArray flipBytes(QByteArray bytes)
    {
        if (bytes.isEmpty())
            return bytes;
        for (int n = m_random.bounded(1, 5); n > 0; --n)
            bytes[m_random.bounded(bytes.size())] = char(m_random.bounded(256));
        // Cuts one frame in four short, to a length from 0 to one less than it had.
        if (m_random.bounded(4) == 0)
            bytes.truncate(m_random.bounded(bytes.size()));
        return bytes;
    }

    // A text, byte string, array or map head claiming far more than follows, or no end.
    QByteArray lyingLength(QByteArray bytes)
    {
        static const QList<QByteArray> heads = {
            QByteArray("\x7b\x7f\xff\xff\xff\xff\xff\xff\xff", 9), QByteArray("\x5b\xff\xff\xff\xff\xff\xff\xff\xff", 9),
            QByteArray("\x9b\x00\x00\x00\x01\x00\x00\x00\x00", 9), QByteArray("\xbb\x7f\xff\xff\xff\xff\xff\xff\xff", 9),
            QByteArray("\x9f", 1), QByteArray("\xbf", 1), QByteArray("\x7f\x61x", 3), QByteArray("\xc1\xc1\xc1", 3),
        };
        const qsizetype at = m_random.bounded(bytes.size());
        // The bytes that stood here now follow the head, so a decoder that reaches it takes them
        // as its content.
        bytes.insert(at, heads[m_random.bounded(heads.size())]);
        return bytes;
    }

    QRandomGenerator m_random;
};

// Plain integers shared by reference: the connections run in main's event loop, on one thread.
struct Tally {
    qint64 sent = 0;
    // Counts the errors too, and the answer to each connection's hello, which `sent` leaves out;
    // so it can exceed `sent`.
    qint64 answers = 0;
    qint64 errors = 0;
    qint64 pushes = 0;
    qint64 unanswered = 0; // no answer in time: the fault this looks for
    qint64 closed = 0;     // connections the server ended (rate or size limits): reopened
};

// One connection sending a frame, waiting for its answer, then the next.
class FuzzConnection : public QObject {
public:
    FuzzConnection(QUrl url, QList<QCborMap> seeds, quint64 seed, Tally &tally)
        : m_url(std::move(url)), m_seeds(std::move(seeds)), m_mutator(seed), m_tally(tally)
    {
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(60000);
        // The deadline is started by each hello and each frame but not by a push, so a stream of
        // pushes does not hide a missing answer.
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            ++m_tally.unanswered;
            std::fprintf(stderr, "fuzz: no answer in 60 s to frame %lld: %s\n", m_nextId - 1, m_last.toHex().constData());
            reopen();
        });
        open();
    }
    // Closed at the end of the run: no end for the tally.
    ~FuzzConnection() override { disconnect(m_socket.get(), nullptr, this, nullptr); }

private:
    void open()
    {
        m_socket = std::make_unique<QWebSocket>();
        connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &FuzzConnection::receive);
        // Raised when the connection ends other than through reopen(). Stopping the deadline keeps
        // a frame cut off by this from counting as unanswered, and the 50 ms pause leaves time
        // between attempts when the server keeps closing.
        connect(m_socket.get(), &QWebSocket::disconnected, this, [this] {
            ++m_tally.closed;
            m_deadline.stop();
            QTimer::singleShot(50, this, &FuzzConnection::reopen);
        });
        // The hello goes first, with id 0; its answer reaches receive(), which then sends the
        // first frame of the mutator. Those are numbered from 1.
        connect(m_socket.get(), &QWebSocket::connected, this, [this] {
            QCborMap hello;
            hello.insert(QLatin1String("version"), docdb::wire::protocolVersion);
            hello.insert(QLatin1String("id"), 0);
            hello.insert(QLatin1String("op"), QStringLiteral("hello"));
            m_socket->sendBinaryMessage(QCborValue(hello).toCbor());
            m_deadline.start();
        });
        m_socket->open(m_url);
    }

    void reopen()
    {
        // Signals are cut before abort(), which could otherwise raise disconnected, add to
        // `closed` and set off a second reopen.
        if (m_socket)
            disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket->abort();
        // release() empties m_socket so that the assignment in open() does not delete the old
        // socket on the spot; deleteLater() leaves that to the event loop.
        m_socket.release()->deleteLater();
        open();
    }

    void receive(const QByteArray &bytes)
    {
        const QCborMap frame = QCborValue::fromCbor(bytes).toMap();
        // A push answers no request, so it does not send the next frame; otherwise a second frame
        // would be on its way before the first was answered.
        if (frame.contains(QLatin1String("push"))) {
            ++m_tally.pushes;
            return;
        }
        // A message that is no push counts as the answer without a look at its id, since the id
        // sent may itself have been damaged. Having one frame under way at a time is what makes
        // this work.
        ++m_tally.answers;
        if (frame.contains(QLatin1String("error")))
            ++m_tally.errors;
        sendNext();
    }

    void sendNext()
    {
        m_last = m_mutator.frame(m_seeds, m_nextId++);
        ++m_tally.sent;
        m_socket->sendBinaryMessage(m_last);
        m_deadline.start();
    }

    QUrl m_url;
    QList<QCborMap> m_seeds;
    // Kept when the socket is replaced, like m_nextId, so a new connection goes on with the
    // sequence and does not start it again.
    Mutator m_mutator;
    Tally &m_tally;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_deadline;
    qint64 m_nextId = 1;
    QByteArray m_last;
};

// A fresh device's hello and a valid commit, waited for: the server still serves.
bool stillServes(const QUrl &url)
{
    ProtocolClient client;
    bool served = false;
    bool done = false;
    client.onFailure([&](const QString &what) {
        std::fprintf(stderr, "fuzz: check failed: %s\n", qPrintable(what));
        done = true;
    });
    client.open(url, [&] {
        // Entry 3 is the Set commit. Its op is taken out because request() is given the operation
        // by name.
        QCborMap arguments = seedRequests().at(3);
        arguments.remove(QLatin1String("op"));
        client.request(QStringLiteral("commit"), arguments, [&](const QCborMap &answer) {
            // Missing keys read as false, so an error answer leaves `served` false.
            served = answer.value(QLatin1String("ok")).toMap().value(QLatin1String("applied")).toBool();
            done = true;
        });
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return served;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Damaged and extreme frames against one document server."));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to send."), QStringLiteral("s"),
                                     QStringLiteral("60"));
    const QCommandLineOption connections(QStringLiteral("connections"), QStringLiteral("Connections sending at once."),
                                         QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The orvanel_server program."),
                                    QStringLiteral("path"), QStringLiteral(ORVANEL_SERVER_BIN));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("libpq URL (default: ORVANEL_TEST_PG_URL)."),
                                      QStringLiteral("url"), QString::fromUtf8(qgetenv("ORVANEL_TEST_PG_URL")));
    parser.addOptions({seconds, connections, seed, server, database});
    parser.process(app);
    if (parser.value(database).isEmpty()) {
        std::fprintf(stderr, "no database: set ORVANEL_TEST_PG_URL or --database\n");
        return 2;
    }

    // Open rules: every request reaches the code behind the access check.
    ServerProcess process(parser.value(server), parser.value(database).toUtf8());
    if (!process.start())
        return 2;
    const QList<QCborMap> seeds = seedRequests();
    Tally tally;
    std::vector<std::unique_ptr<FuzzConnection>> fuzzers;
    const quint64 firstSeed = parser.value(seed).toULongLong();
    // Each connection gets a seed of its own, so their frames differ: --seed 1 with 8 connections
    // uses 1 to 8. --seed 2 would use 2 to 9 and share seven of those, so runs meant to differ
    // need seeds further apart.
    for (int i = 0; i < std::clamp(parser.value(connections).toInt(), 1, 64); ++i)
        fuzzers.push_back(std::make_unique<FuzzConnection>(process.url(), seeds, firstSeed + quint64(i), tally));

    QElapsedTimer running;
    running.start();
    const qint64 runMs = qint64(std::clamp(parser.value(seconds).toInt(), 1, 86400)) * 1000;
    qint64 reported = 0;
    while (running.elapsed() < runMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (running.elapsed() - reported >= 60000) {
            reported = running.elapsed();
            std::printf("%3lld s: %lld frames, %lld answers (%lld errors), %lld pushes, %lld unanswered, %lld connections ended\n",
                        reported / 1000, tally.sent, tally.answers, tally.errors, tally.pushes, tally.unanswered, tally.closed);
            // Standard output to a file or pipe is usually buffered in blocks, so without this the
            // minute's line would show up late.
            std::fflush(stdout);
        }
    }
    // The connections are closed before the check, so the fresh device does not compete with them.
    // Frames still awaiting an answer at this point count neither as answered nor as unanswered.
    fuzzers.clear();
    const bool alive = process.pid() > 0 && stillServes(process.url());
    std::printf("\n%lld frames in %lld s on %zu connections: %lld answers (%lld errors), %lld pushes, %lld unanswered, "
                "%lld connections ended by the server; server %s\n",
                tally.sent, runMs / 1000, std::size_t(std::clamp(parser.value(connections).toInt(), 1, 64)), tally.answers,
                tally.errors, tally.pushes, tally.unanswered, tally.closed, alive ? "up and serving" : "DOWN or not serving");
    // Errors and ended connections are to be expected with damaged frames and do not fail the run.
    return alive && tally.unanswered == 0 ? 0 : 1;
}
