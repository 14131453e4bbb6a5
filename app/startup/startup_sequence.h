#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace core {
class TimerFactory;
}

namespace app {

struct StartupStep {
    QString label;
    // May throw at once or give a task that fails.
    std::function<QCoro::Task<void>()> action;
};

// The start-up of the application: the steps run one after another, each under a
// time-out, and the first failure ends start-up with its error text. An uncaught
// error reported before the last step completed ends it too; afterwards it is
// only logged.
class StartupSequence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application's entry point")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)

public:
    enum class Status {
        Loading,
        Running,
        Failed,
    };
    Q_ENUM(Status)

    static constexpr std::chrono::seconds stepTimeout{30};

    // The timers must outlive every step, even one still running after its time-out.
    StartupSequence(QList<StartupStep> steps, core::TimerFactory &timers, QObject *parent = nullptr);
    ~StartupSequence() override;

    // Starts the steps; later calls do nothing.
    void start();

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    // The start-up-finished flag: set once the last step has completed, never reset.
    bool isFinished() const { return m_finished; }

    void handleUncaughtError(const QString &errorText);

signals:
    void statusChanged();
    // Once, when the application may show its root view.
    void completed();

private:
    QCoro::Task<void> run();
    QCoro::Task<void> bootstrapApplication();
    QCoro::Task<void> runStartupStep(StartupStep step);
    void showError(const QString &errorText);

    QList<StartupStep> m_steps;
    core::TimerFactory &m_timers;
    std::optional<QCoro::Task<void>> m_running;
    Status m_status = Status::Loading;
    QString m_errorText;
    bool m_finished = false;
};

} // namespace app
