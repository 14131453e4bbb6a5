#pragma once

#include "printer_page_model.h"

#include "core/widgets/kit/map_rows_model.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/domain/printer_queued_job.h"

#include <functional>
#include <memory>
#include <vector>

#include <QtQml/qqmlregistration.h>

namespace printing {

// The device's local print queue in three groups, with retries, deletions and the
// clearing of sent jobs through the queue service. Keeps nothing but the lists it shows.
class PrinterQueuePageModel : public PrinterPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(int sentCount READ sentCount NOTIFY changed)
    Q_PROPERTY(bool canRetryAll READ canRetryAll NOTIFY changed)
    Q_PROPERTY(bool canClearSent READ canClearSent NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The three groups, by status: {title, description, emptyText, canRetry, jobCount, jobs}, empty
    // until the queue is read. A group keeps its `jobs` model, by job id ({title, subtitle,
    // facts: [{label, value}], lastMessage}), so a changed job redraws its own tile only.
    Q_PROPERTY(kit::MapRowsModel *sections READ sections CONSTANT)

public:
    explicit PrinterQueuePageModel(QObject *parent = nullptr);

    bool loading() const;
    QString errorText() const;
    int pendingCount() const { return count(PrinterQueuedJobStatus::pending); }
    int failedCount() const { return count(PrinterQueuedJobStatus::failed); }
    int sentCount() const { return count(PrinterQueuedJobStatus::sent); }
    bool canRetryAll() const { return pendingCount() + failedCount() > 0; }
    bool canClearSent() const { return sentCount() > 0; }
    bool empty() const { return jobs().isEmpty(); }
    kit::MapRowsModel *sections() { return &m_sections; }
    const kit::MapRowsModel *sections() const { return &m_sections; }

    Q_INVOKABLE void retryAll();
    Q_INVOKABLE void clearSent();
    Q_INVOKABLE void retryJob(const QString &jobId);
    Q_INVOKABLE void deleteJob(const QString &jobId);

    // "dd/MM/yyyy HH:mm:ss", local time.
    static QString dateTimeText(Instant instant);

protected:
    void watchProviders() override;
    void providersChanged() override;

private:
    void showJobs();
    QList<PrinterQueuedJob> jobs() const;
    int count(PrinterQueuedJobStatus status) const;
    using QueueService = std::shared_ptr<PrinterJobQueueService>;
    // Runs an action on the queue service; the result's message while the page is there.
    QCoro::Task<void> act(std::function<QCoro::Task<core::SettingsActionResult>(QueueService)> action);
    static QCoro::Task<core::SettingsActionResult> retried(QueueService service, QString jobId);
    static QCoro::Task<core::SettingsActionResult> deleted(QueueService service, QString jobId);

    // The jobs of each group, in the groups' order; the groups name them.
    std::vector<std::unique_ptr<kit::MapRowsModel>> m_jobs;
    kit::MapRowsModel m_sections;
};

} // namespace printing
