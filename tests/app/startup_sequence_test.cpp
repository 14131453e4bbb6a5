/*
 * Checks the startup sequence, which runs named asynchronous steps one after the other and reports
 * a status, an error text and log lines. The fixture builds steps that note their label in a
 * shared list when they run, and a fake clock decides when they end, so 30 s limits cost no real
 * time. A test starts the sequence, moves the clock, then compares the list, the status and the
 * captured log. Uncaught errors are tested both during loading and after it, since they act
 * differently.
 */
#include "app/startup/startup_sequence.h"
#include "support/fake_clock.h"
#include "message_capture.h"
#include "platform/docdb/cloud_error.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

namespace {

using Status = app::StartupSequence::Status;
using namespace std::chrono_literals;

// Serves both as the step names and as the expected order of runs. FailureCase::step is an index
// into it, so moving a label changes which step a case breaks.
const QStringList labels{"Local store", "French locale", "Base de donnees", "Reglages de la base de donnees",
                         "Controle de l'application"};

// Steps that record their runs; each completes after a short delay of fake time
// unless the test makes one fail or hang.
class StartupSequenceTest : public testing::Test {
protected:
    // The order is part of the test data: FailureCase holds these as numbers, 1 for ThrowAtOnce, 2
    // for FailLater and 3 for Hang.
    enum class Behaviour { Succeed, ThrowAtOnce, FailLater, Hang };

    // The default of -1 matches no index, so all steps succeed.
    QList<app::StartupStep> steps(int special = -1, Behaviour behaviour = Behaviour::Succeed)
    {
        QList<app::StartupStep> list;
        for (int i = 0; i < labels.size(); ++i) {
            const Behaviour mine = i == special ? behaviour : Behaviour::Succeed;
            // The lambda is not a coroutine itself: it returns the task made by work().
            // ThrowAtOnce therefore throws out of the plain call, before any task exists, which is
            // a different path from a task that fails later.
            list.append({labels[i], [this, i, mine]() -> QCoro::Task<void> {
                             ran.append(labels[i]);
                             if (mine == Behaviour::ThrowAtOnce)
                                 throw std::runtime_error("refused at once");
                             return work(mine);
                         }});
        }
        return list;
    }

    QCoro::Task<void> work(Behaviour behaviour)
    {
        // One hour is far past the 30 s limit of a step, yet short enough for a test to reach the
        // end of the sleep and see what a late completion does.
        co_await clock.sleep(behaviour == Behaviour::Hang ? 1h : 10ms);
        if (behaviour == Behaviour::FailLater)
            throw docdb::CloudError::store(docdb::codes::unavailable, QStringLiteral("base introuvable"));
    }

    MessageCapture messages;
    core::FakeClock clock;
    QStringList ran;
};

TEST_F(StartupSequenceTest, RunsEveryStepInOrderThenShowsTheRoot)
{
    app::StartupSequence sequence(steps(), clock);
    QSignalSpy completed(&sequence, &app::StartupSequence::completed);
    sequence.start();
    EXPECT_EQ(sequence.status(), Status::Loading);
    // start() runs the first step before it returns; the second waits for the 10 ms of the first.
    EXPECT_EQ(ran, QStringList{"Local store"}); // one at a time

    clock.advance(1s);

    EXPECT_EQ(ran, labels);
    EXPECT_EQ(sequence.status(), Status::Running);
    EXPECT_TRUE(sequence.isFinished());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(MessageCapture::lines().filter("Startup step failed").isEmpty());
}

struct FailureCase {
    const char *name;
    int step;
    // Kept as an int because the enum is a protected member of the fixture and cannot be named
    // here.
    int behaviour;
    const char *expectedCause;
    // What the log keeps: the English detail of a store error.
    const char *loggedCause;
    // GoogleTest prints the case by its name in place of the raw bytes of the struct.
    friend void PrintTo(const FailureCase &value, std::ostream *out) { *out << value.name; }
};

class StartupStepFailure : public StartupSequenceTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(StartupStepFailure, StopsTheLaterStepsAndShowsTheStepError)
{
    const FailureCase &param = GetParam();
    app::StartupSequence sequence(steps(param.step, Behaviour(param.behaviour)), clock);
    QSignalSpy completed(&sequence, &app::StartupSequence::completed);
    sequence.start();

    // The hung step is at index 3 and starts after three steps of 10 ms, so its 30 s limit ends
    // between the 29 s reached here and the 31 s reached below. The other cases have failed long
    // before.
    clock.advance(29s);
    if (Behaviour(param.behaviour) == Behaviour::Hang) {
        EXPECT_EQ(sequence.status(), Status::Loading);
    }
    clock.advance(2s);

    const QString label = labels[param.step];
    // The placeholder stands in the NeverCompletes texts alone; the other causes pass through
    // unchanged.
    const QString cause = QString::fromUtf8(param.expectedCause).replace(QStringLiteral("%1"), label);
    const QString logged = QString::fromUtf8(param.loggedCause).replace(QStringLiteral("%1"), label);
    // The failing step itself has run, hence the + 1: for step 2 the list holds the first three
    // labels.
    EXPECT_EQ(ran, labels.mid(0, param.step + 1));
    EXPECT_EQ(sequence.status(), Status::Failed);
    // Both texts go into a single arg() call, so a percent sign inside the cause is not taken for
    // a placeholder.
    EXPECT_EQ(sequence.errorText(), QStringLiteral("Echec au demarrage (%1): %2").arg(label, cause));
    EXPECT_FALSE(sequence.isFinished());
    EXPECT_EQ(completed.count(), 0);
    EXPECT_TRUE(MessageCapture::lines().contains(QStringLiteral("Startup step failed: %1: %2").arg(label, logged)))
        << MessageCapture::lines().join('\n').toStdString();

    // A hung step that ends later changes nothing.
    clock.advance(2h);
    // The 2 h go past the 1 h sleep of the hung step, so it has ended by now, and its end neither
    // clears the error nor starts the next step.
    EXPECT_EQ(sequence.status(), Status::Failed);
    EXPECT_EQ(ran, labels.mid(0, param.step + 1));
}

// FailsLater shows the two texts apart: the user reads a French sentence chosen by the error code,
// the log keeps the code and the detail.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartupStepFailure,
    testing::Values(FailureCase{"ThrowsAtOnce", 0, 1, "refused at once", "refused at once"},
                    FailureCase{"FailsLater", 2, 2,
                                "Serveur injoignable : l'appareil est hors ligne ou le serveur est arrete.",
                                "[cloud_firestore/unavailable] base introuvable"},
                    FailureCase{"NeverCompletes", 3, 3, "Etape de demarrage sans reponse apres 30 s : %1",
                                "Etape de demarrage sans reponse apres 30 s : %1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupSequenceTest, UncaughtErrorWhileLoadingShowsTheErrorAtOnce)
{
    app::StartupSequence sequence(steps(), clock);
    sequence.start();

    // No time has passed since start(), so the first step is still asleep when the error arrives.
    sequence.handleUncaughtError(QStringLiteral("boom"));

    EXPECT_EQ(sequence.status(), Status::Failed);
    EXPECT_EQ(sequence.errorText(), QStringLiteral("boom"));
    EXPECT_TRUE(MessageCapture::lines().contains(QStringLiteral("Uncaught startup error: boom")));

    // The steps go on, but their completion no longer shows the root.
    clock.advance(1s);
    EXPECT_EQ(ran, labels);
    // isFinished() tells that the steps are done, not that they led to the root: here it is true
    // while the status stays Failed.
    EXPECT_TRUE(sequence.isFinished());
    EXPECT_EQ(sequence.status(), Status::Failed);
    EXPECT_EQ(sequence.errorText(), QStringLiteral("boom"));
}

TEST_F(StartupSequenceTest, UncaughtErrorAfterStartupIsOnlyLogged)
{
    app::StartupSequence sequence(steps(), clock);
    sequence.start();
    clock.advance(1s);
    ASSERT_EQ(sequence.status(), Status::Running);
    // Created after the sequence has reached Running, so it counts changes caused by the late
    // error alone.
    QSignalSpy changed(&sequence, &app::StartupSequence::statusChanged);

    sequence.handleUncaughtError(QStringLiteral("late"));

    EXPECT_EQ(sequence.status(), Status::Running);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(MessageCapture::lines().contains(QStringLiteral("Uncaught startup error: late")));
}

} // namespace
