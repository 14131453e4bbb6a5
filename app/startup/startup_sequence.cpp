/*
 * Runs the start-up steps as one coroutine and turns the outcome into a status, an error text and
 * signals. start() launches run(), which awaits bootstrapApplication(), and that awaits
 * runStartupStep() for each step in turn. A failed step comes back up as an exception carrying its
 * label and cause, which skips the steps after it.
 */
#include "app/startup/startup_sequence.h"

#include "core/time/with_timeout.h"
#include "platform/state/async_value.h"
#include "platform/state/error_text.h"

#include <QDebug>


namespace app {
namespace {

// The error of a failed step; its text form is what the error screen shows.
class StartupStepException : public std::exception {
public:
    StartupStepException(QString label, QString causeText)
        : m_label(std::move(label)), m_causeText(std::move(causeText)),
          m_what(text().toUtf8())
    {
    }

    QString text() const { return QStringLiteral("Echec au demarrage (") + m_label + QStringLiteral("): ") + m_causeText; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_label;
    QString m_causeText;
    // Declared last: its initialiser calls text(), which reads the two strings above.
    QByteArray m_what;
};

} // namespace

StartupSequence::StartupSequence(QList<StartupStep> steps, core::TimerFactory &timers, QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_timers(timers)
{
}

StartupSequence::~StartupSequence() = default;

void StartupSequence::start()
{
    if (m_running)
        return;
    // Stays filled after the run ends, which is what makes later calls return above.
    m_running.emplace(run());
}

QCoro::Task<void> StartupSequence::run()
{
    std::optional<QString> stepFailure;
    std::exception_ptr uncaught;
    try {
        co_await bootstrapApplication();
    } catch (const StartupStepException &failure) {
        stepFailure = failure.text();
    } catch (...) {
        uncaught = std::current_exception();
    }
    if (uncaught) {
        handleUncaughtError(state::errorText(uncaught));
    } else if (stepFailure) {
        // handleUncaughtError() may have set Failed while a step was running; its text is then
        // kept.
        if (m_status == Status::Loading)
            showError(*stepFailure);
    } else if (m_status == Status::Loading) {
        // Set before the signals, so their receivers already read Running.
        m_status = Status::Running;
        emit statusChanged();
        emit completed();
    }
}

QCoro::Task<void> StartupSequence::bootstrapApplication()
{
    for (const StartupStep &step : m_steps)
        co_await runStartupStep(step);
    m_finished = true;
}

// The step is taken by value, so the coroutine holds its own copy while suspended.
QCoro::Task<void> StartupSequence::runStartupStep(StartupStep step)
{
    std::exception_ptr failure;
    try {
        // Called inside the try, so an action that throws at once is handled like a task that
        // fails.
        QCoro::Task<void> work = step.action();
        const QString timeoutMessage =
            QStringLiteral("Etape de demarrage sans reponse apres %1 s : %2").arg(stepTimeout.count()).arg(step.label);
        co_await core::withTimeout(std::move(work), stepTimeout, m_timers, timeoutMessage);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The screen reads the French text; the log keeps the English detail.
        const state::ErrorDescription description = state::describeError(failure);
        qWarning().noquote() << QStringLiteral("Startup step failed: ") + step.label + QStringLiteral(": ")
                + description.detail;
        throw StartupStepException(step.label, description.text);
    }
}

void StartupSequence::handleUncaughtError(const QString &errorText)
{
    qWarning().noquote() << QStringLiteral("Uncaught startup error: ") + errorText;
    // Once the last step has completed, the error no longer changes the status.
    if (!m_finished)
        showError(errorText);
}

void StartupSequence::showError(const QString &errorText)
{
    m_status = Status::Failed;
    m_errorText = errorText;
    emit statusChanged();
}

} // namespace app
