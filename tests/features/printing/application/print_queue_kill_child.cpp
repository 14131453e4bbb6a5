// A program that prints one kitchen ticket and is killed (SIGKILL, by itself) at the point
// named on its command line: the parent test starts the device again on the same files.
// Arguments: data folder, shared database file, printer port, kill point.
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "support/run_task.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

namespace {

QString statusOf(const QList<docdb::Write> &writes)
{
    return writes.isEmpty() ? QString() : writes.first().data.value(QStringLiteral("status")).toString();
}

[[noreturn]] void die()
{
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString point = args.at(4);
    auto clock = std::make_shared<core::FakeClock>(printingtest::fixtureClockStart());
    const printingtest::QueueDevice device = printingtest::assembleQueueDevice(args.at(1), args.at(2), clock);
    printingtest::saveNetworkPrinter(device, printing::PrinterRole::cuisine, quint16(args.at(3).toUInt()));

    // "after_<status>": once the job's write with that status is committed;
    // "before_<status>": when it is about to be committed.
    device.jobs.documents->onCommitted([point](const QList<docdb::Write> &writes) {
        if (point == QStringLiteral("after_") + statusOf(writes))
            die();
    });
    device.jobs.documents->failCommitsWhen([point](const QList<docdb::Write> &writes) {
        if (point == QStringLiteral("before_") + statusOf(writes))
            die();
        return false;
    });
    testsupport::runTask(device.queue->enqueueAndSend(QByteArray("\x1b@TICKET 1\n"), printing::PrinterRole::cuisine,
                                                      QStringLiteral("Envoye.")));
    // Never reached for a known point.
    return 3;
}
