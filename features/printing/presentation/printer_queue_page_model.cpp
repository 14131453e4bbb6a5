/*
 * Shows the print queue in three sections by status and runs the queue's actions. Each change of
 * the followed jobs provider goes through showJobs(), which sorts the jobs into one persistent
 * rows model per section and then rebuilds the section rows that point to those models. User
 * actions all pass through act(), which calls the queue service and shows a single message. The
 * lists are not touched by the actions: they change when the provider announces new jobs.
 */
#include "printer_queue_page_model.h"

#include "platform/docdb/french_error_texts.h"

#include "printer_page_text.h"

#include "core/device/device_name.h"

#include "features/printing/application/printer_job_queue_providers.h"

#include <QLocale>
#include <QVariantMap>

#include <iterator>

namespace printing {

namespace {

using core::SettingsActionResult;

struct SectionText {
    PrinterQueuedJobStatus status;
    const char *description;
    const char *emptyText;
    bool canRetry;
};

// The order here is the order of the sections on the page, and a position in this table is also
// the position of the section's model in m_jobs. Sent tickets are the only ones without a retry.
const SectionText sectionTexts[] = {
    {PrinterQueuedJobStatus::pending, "Tickets conserves localement et en attente d'une impression reussie.",
     "Aucun ticket en attente.", true},
    {PrinterQueuedJobStatus::failed, "Tickets ayant deja echoue au moins une fois et qui seront rejoues.",
     "Aucun echec d'impression.", true},
    {PrinterQueuedJobStatus::sent, "Historique local recent des tickets deja imprimes.", "Aucun ticket envoye memorise.",
     false},
};

QVariantMap fact(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Flattens a job into the fields declared for the job models. A job held by a device gets a fourth
// fact with the device's name; a missing or blank device id leaves three.
QVariantMap jobTile(const PrinterQueuedJob &job)
{
    QVariantList facts{fact(QStringLiteral("Cree"), PrinterQueuePageModel::dateTimeText(job.createdAt)),
                       fact(QStringLiteral("Maj"), PrinterQueuePageModel::dateTimeText(job.updatedAt)),
                       fact(QStringLiteral("Tentatives"), QString::number(job.attempts))};
    const QString claim = job.deviceId ? job.deviceId->trimmed() : QString();
    if (!claim.isEmpty())
        facts.append(fact(QStringLiteral("Claim"), core::deviceName(claim)));
    return {{QStringLiteral("id"), job.id},
            {QStringLiteral("title"), queuedJobTitle(job)},
            {QStringLiteral("subtitle"), queuedJobSubtitle(job)},
            {QStringLiteral("facts"), facts},
            {QStringLiteral("lastMessage"), job.lastMessage ? job.lastMessage->trimmed() : QString()}};
}

} // namespace

// One jobs model is created per section and kept for the page's life. showJobs() indexes m_jobs
// without a bounds check, so both loops must run over the same table.
PrinterQueuePageModel::PrinterQueuePageModel(QObject *parent)
    : PrinterPageModel(parent), m_sections({"title", "description", "emptyText", "canRetry", "jobCount", "jobs"})
{
    const QByteArrayList jobFields{"title", "subtitle", "facts", "lastMessage"};
    for (size_t group = 0; group < std::size(sectionTexts); ++group)
        m_jobs.push_back(std::make_unique<kit::MapRowsModel>(jobFields));
}

void PrinterQueuePageModel::watchProviders()
{
    follow(printerQueuedJobsProvider);
}

// The instant is shown in local time with zero padding, for example 05/03/2026 14:07:09. The
// locale is built on the first call and reused.
QString PrinterQueuePageModel::dateTimeText(Instant instant)
{
    static const QLocale french(QLocale::French, QLocale::France);
    return french.toString(toLocalDateTime(instant), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Loading, an error without a value and a missing container all give an empty list, so callers
// that must tell them apart also need loading() or errorText().
QList<PrinterQueuedJob> PrinterQueuePageModel::jobs() const
{
    if (!container())
        return {};
    const auto value = container()->read(printerQueuedJobsProvider);
    const auto *list = value.valueOrNull();
    return list ? *list : QList<PrinterQueuedJob>{};
}

bool PrinterQueuePageModel::loading() const
{
    if (!container())
        return true;
    const auto value = container()->read(printerQueuedJobsProvider);
    return !value.hasValue() && !value.hasError();
}

QString PrinterQueuePageModel::errorText() const
{
    if (!container())
        return {};
    const QString error = container()->read(printerQueuedJobsProvider).errorText();
    return error.isEmpty() ? QString() : QStringLiteral("Erreur de chargement de la file : ") + error;
}

int PrinterQueuePageModel::count(PrinterQueuedJobStatus status) const
{
    const QList<PrinterQueuedJob> all = jobs();
    return int(std::count_if(all.cbegin(), all.cend(), [status](const PrinterQueuedJob &job) {
        return job.status == status;
    }));
}

// The rows are brought up to date before the base emits changed(), so readers of that signal find
// the new sections.
void PrinterQueuePageModel::providersChanged()
{
    showJobs();
    PrinterPageModel::providersChanged();
}

// Leaves the previous rows in place while loading, so the sections are not emptied for a moment.
// After an error without a value the sections are still built, each with a count of 0.
void PrinterQueuePageModel::showJobs()
{
    if (loading())
        return;
    const QList<PrinterQueuedJob> all = jobs();
    QList<QVariantMap> sections;
    for (size_t group = 0; group < std::size(sectionTexts); ++group) {
        const SectionText &section = sectionTexts[group];
        QList<QVariantMap> tiles;
        for (const PrinterQueuedJob &job : all) {
            if (job.status == section.status)
                tiles.append(jobTile(job));
        }
        // The jobs model is refilled, not replaced, so the pointer published in the section row
        // stays valid across updates.
        m_jobs[group]->setRows(tiles);
        const QString name = queueStatusName(section.status);
        // The id is the bare status name, because the title changes with the count: two failed
        // jobs give the id "Echecs" and the title "Echecs (2)".
        sections.append(QVariantMap{
            {QStringLiteral("id"), name},
            {QStringLiteral("title"), QStringLiteral("%1 (%2)").arg(name).arg(tiles.size())},
            {QStringLiteral("description"), QString::fromUtf8(section.description)},
            {QStringLiteral("emptyText"), QString::fromUtf8(section.emptyText)},
            {QStringLiteral("canRetry"), section.canRetry},
            {QStringLiteral("jobCount"), int(tiles.size())},
            {QStringLiteral("jobs"), QVariant::fromValue<QObject *>(m_jobs[group].get())},
        });
    }
    m_sections.setRows(sections);
}

// The action is taken by value, so it and its captures live in this coroutine's frame until the
// service has answered. The container is read before the wait, and only self is consulted
// afterwards. The result's success flag is not used here: a refused action shows its message in
// the same way as a successful one.
QCoro::Task<void> PrinterQueuePageModel::act(std::function<QCoro::Task<SettingsActionResult>(QueueService)> action)
{
    const QPointer<PrinterQueuePageModel> self(this);
    if (!container())
        co_return;
    QString message;
    try {
        auto acting = action(container()->read(printerJobQueueServiceProvider));
        const SettingsActionResult result = co_await acting;
        message = result.message;
    } catch (const std::exception &) {
        message = docdb::userErrorText(std::current_exception());
    }
    if (self)
        showMessage(message);
}

// The confirmation says that the queue was tried again, not that each ticket was printed. If
// processing throws a standard exception, act() shows its error text in place of this message.
void PrinterQueuePageModel::retryAll()
{
    act([](QueueService service) -> QCoro::Task<SettingsActionResult> {
        auto processing = service->processPendingJobs();
        co_await processing;
        co_return SettingsActionResult::success(QStringLiteral("La file d'impression a ete reessayee."));
    });
}

void PrinterQueuePageModel::clearSent()
{
    act([](QueueService service) -> QCoro::Task<SettingsActionResult> {
        auto clearing = service->clearSentJobs();
        // The count of removed jobs picks the message: 0 says there was nothing to delete, 3 gives
        // "3 ticket(s) envoye(s) supprime(s)."
        const int removed = co_await clearing;
        if (removed == 0)
            co_return SettingsActionResult::success(QStringLiteral("Aucun ticket envoye a supprimer."));
        co_return SettingsActionResult::success(QString::number(removed) +
                                                QStringLiteral(" ticket(s) envoye(s) supprime(s)."));
    });
}

// The id is copied into the lambda because the caller's string may be gone before the action ends.
// deleteJob() does the same.
void PrinterQueuePageModel::retryJob(const QString &jobId)
{
    act([jobId](QueueService service) { return retried(service, jobId); });
}

void PrinterQueuePageModel::deleteJob(const QString &jobId)
{
    act([jobId](QueueService service) { return deleted(service, jobId); });
}

// Both parameters are taken by value so that the coroutine keeps its own copies while suspended.
// The print result is converted field by field, which brings the service's own message to the
// user.
QCoro::Task<SettingsActionResult> PrinterQueuePageModel::retried(QueueService service, QString jobId)
{
    auto retrying = service->retryJob(jobId);
    const PrinterConnectionTestResult result = co_await retrying;
    co_return SettingsActionResult{result.success, result.message};
}

// Deleting yields no result to convert, so reaching the last line is what counts as success; an
// exception leaves through act().
QCoro::Task<SettingsActionResult> PrinterQueuePageModel::deleted(QueueService service, QString jobId)
{
    auto deleting = service->deleteJob(jobId);
    co_await deleting;
    co_return SettingsActionResult::success(QStringLiteral("Ticket retire de la file d'impression."));
}

} // namespace printing
