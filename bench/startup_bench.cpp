// Start to the login page: the program from its start to the first frame that shows
// its login page, beside a minimal Qt Quick login page started the same way, with
// OpenGL (argument 0) and the software backend (argument 1). Needs an X display:
// run it under `xvfb-run -a`. Each iteration starts a new process; the first of each
// series is not counted (it makes the program's local files).
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int kProcessWaitMs = 30000;

QProcessEnvironment environmentFor(const QTemporaryDir &home, bool software)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (software)
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    else
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("ORVANEL_EXIT_AT_LOGIN_FRAME"), QStringLiteral("1"));
    environment.remove(QStringLiteral("ORVANEL_DATABASE"));
    environment.remove(QStringLiteral("ORVANEL_DATA_DIR"));
    return environment;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds from the start of the process to its "login-frame" line; negative on failure.
double secondsToLoginFrame(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(program, {});
    double seconds = -1;
    QByteArray output;
    while (process.waitForReadyRead(kProcessWaitMs)) {
        output += process.readAllStandardOutput();
        if (output.contains("login-frame\n")) {
            seconds = double(elapsed.nsecsElapsed()) / 1e9;
            break;
        }
    }
    if (!process.waitForFinished(kProcessWaitMs)) {
        process.kill();
        process.waitForFinished();
    }
    return seconds;
}

void runStarts(benchmark::State &state, const QString &program)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run -a)");
        return;
    }
    QTemporaryDir home;
    const QProcessEnvironment environment = environmentFor(home, state.range(0) == 1);
    if (secondsToLoginFrame(program, environment) < 0) {
        state.SkipWithError("the program showed no login page");
        return;
    }
    // Processor time of the whole run of each process (its exit included): steadier than
    // the wall time on a shared machine.
    const double cpuBefore = childrenCpuSeconds();
    for (auto _ : state) {
        const double seconds = secondsToLoginFrame(program, environment);
        if (seconds < 0) {
            state.SkipWithError("the program showed no login page");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["process_cpu_ms"] =
        benchmark::Counter((childrenCpuSeconds() - cpuBefore) * 1000 / double(state.iterations()));
}

// ORVANEL_BENCH_POS names another build of the program, to set two builds side by side.
void BM_StartToLoginPage(benchmark::State &state)
{
    const QString other = qEnvironmentVariable("ORVANEL_BENCH_POS");
    runStarts(state, other.isEmpty() ? QStringLiteral(ORVANEL_POS_PATH) : other);
}
BENCHMARK(BM_StartToLoginPage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MinimalLoginPage(benchmark::State &state)
{
    runStarts(state, QStringLiteral(MINIMAL_LOGIN_PAGE_PATH));
}
BENCHMARK(BM_MinimalLoginPage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
