// A program that prints one kitchen ticket and is killed (SIGKILL, by itself) at the point
// named on its command line: the parent test starts the device again on the same files.
// Arguments: data folder, shared database file, printer port, kill point.
#include "tests/features/printing/jobs_support/print_queue_fixture.h"

#include "support/run_task.h"

#include <QCoreApplication>

#include <csignal>
#include <utility>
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
    // "retry_<point>": the printer refuses the ticket until its automatic attempts are spent,
    // then the point is met during a manual retry to the working printer.
    const bool onManualRetry = args.at(4).startsWith(QStringLiteral("retry_"));
    const QString point = onManualRetry ? args.at(4).mid(6) : args.at(4);
    bool armed = !onManualRetry;
    auto clock = std::make_shared<core::FakeClock>(printingtest::fixtureClockStart());
    const printingtest::QueueDevice device = printingtest::assembleQueueDevice(args.at(1), args.at(2), clock);
    const quint16 kitchenPort = quint16(args.at(3).toUInt());
    printingtest::LocalPrinterListener off(printingtest::LocalPrinterListener::Behaviour::refuse);
    printingtest::saveNetworkPrinter(device, printing::PrinterRole::cuisine,
                                     onManualRetry ? quint16(off.port()) : kitchenPort);

    // "after_<status>": once the job's write with that status is committed, "after_pending"
    // once the job is first stored (already claimed when the device prints it at once);
    // "before_<status>": when it is about to be committed.
    bool stored = false;
    device.jobs.documents->onCommitted([&point, &armed, &stored](const QList<docdb::Write> &writes) {
        const bool first = !writes.isEmpty() && writes.first().path.contains(QStringLiteral("/print_jobs/"))
            && !std::exchange(stored, true);
        if (armed && (point == QStringLiteral("after_") + statusOf(writes) || (first && point == QStringLiteral("after_pending"))))
            die();
    });
    device.jobs.documents->failCommitsWhen([&point, &armed](const QList<docdb::Write> &writes) {
        if (armed && point == QStringLiteral("before_") + statusOf(writes))
            die();
        return false;
    });
    testsupport::runTask(device.queue->enqueueAndSend(QByteArray("\x1b@TICKET 1\n"), printing::PrinterRole::cuisine,
                                                      QStringLiteral("Envoye.")));
    if (onManualRetry) {
        const QString id = testsupport::runTask(device.queue->readJobs()).value(0).id;
        const auto spent = [&] {
            return testsupport::runTask(device.jobs.coordinator->getJob(id))->retryCount
                >= printing::PrinterJobQueueService::maxAutomaticAttempts;
        };
        while (!spent())
            testsupport::runTask(device.queue->retryJob(id));
        printingtest::saveNetworkPrinter(device, printing::PrinterRole::cuisine, kitchenPort);
        armed = true;
        testsupport::runTask(device.queue->retryJob(id));
    }
    // Never reached for a known point.
    return 3;
}
