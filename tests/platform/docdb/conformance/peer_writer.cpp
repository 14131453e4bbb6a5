// Writes one document from a separate process so that the suite can watch a
// commit made outside its own process.
// Usage: docdb_conformance_peer <backend> <document path> <n> <backend arguments...>
#include "backend_factory.h"

#include "support/run_task.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: docdb_conformance_peer <backend> <path> <n> <arguments...>\n", stderr);
        return 2;
    }
    auto factory = conformance::backendNamed(args[1]);
    if (!factory) {
        std::fputs("unknown backend\n", stderr);
        return 2;
    }
    try {
        auto store = factory->openFromArguments(args.mid(4));
        const docdb::Map data{{QStringLiteral("from"), docdb::Value("peer")},
                              {QStringLiteral("n"), docdb::Value(args[3].toLongLong())}};
        testsupport::runTask(store->set(args[2], data));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
