#include "release_publication.h"
#include "termination_signals.h"

#include "server/accounts/derivation_child.h"
#include "server/accounts/derivation_frames.h"
#include "server/net/document_server.h"
#include "server/net/server_config.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/docdb/postgres/pg_connection.h"

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How long a stop waits for the database work running: a commit ends in milliseconds.
constexpr std::chrono::seconds shutdownGrace{5};

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// orvanel_server publish-release ...: writes the release document and ends.
int publishRelease(const QStringList &arguments)
{
    using namespace server::program;
    if (arguments.contains(QStringLiteral("--help"))) {
        printLine(stdout, releaseUsage());
        return 0;
    }
    ReleasePublication release;
    try {
        release = readReleaseArguments(arguments, QProcessEnvironment::systemEnvironment());
    } catch (const ReleaseArgumentError &error) {
        printLine(stderr, error.message());
        printLine(stderr, releaseUsage());
        return 2;
    }
    try {
        server::program::publishRelease(release);
    } catch (const docdb::CloudError &error) {
        printLine(stderr, QStringLiteral("Publication impossible : %1").arg(docdb::frenchErrorText(error.code())));
        printLine(stderr, QStringLiteral("Detail technique : %1").arg(docdb::PgConnection::redact(error.toText(), release.databaseUrl)));
        return 1;
    }
    printLine(stdout, QStringLiteral("Release publiee : %1+%2").arg(release.versionName).arg(release.buildNumber));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The server's own child deriving passwords: nothing of the server starts in it.
    if (argc == 2 && std::strcmp(argv[1], server::derivation::childArgument) == 0)
        return server::servePasswordDerivations();
    // Large blocks (an answer being encoded, a PostgreSQL result) are mapped apart and given back
    // when freed. Left to the allocator, the threshold rises after the first large block freed
    // and each worker's heap keeps the peak of the largest answer it ever made: a server that
    // once sent a month of closed tickets held that memory for good.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanel_server"));
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("publish-release"))
        return publishRelease(arguments.mid(1));
    if (arguments.contains(QStringLiteral("--help"))) {
        printLine(stdout, server::net::serverUsage());
        return 0;
    }

    server::net::ServerConfig config;
    try {
        config = server::net::readServerConfig(arguments, QProcessEnvironment::systemEnvironment());
    } catch (const server::net::ServerConfigError &error) {
        printLine(stderr, error.message());
        printLine(stderr, server::net::serverUsage());
        return 2;
    }
    printLine(stderr, QStringLiteral("Base de donnees: %1 (schemas %2, %3)")
                          .arg(config.redactedDatabaseUrl(), config.schema, config.authSchema));
    if (config.mail.enabled())
        printLine(stderr, QStringLiteral("Mails des comptes: relais %1, expediteur %2, liens %3")
                              .arg(config.mail.relayText(), config.mail.mailFrom, config.mail.publicUrl.toString()));
    else
        printLine(stderr, QStringLiteral("Mails des comptes desactives (pas de --smtp-url): les reinitialisations de mot de "
                                         "passe sont refusees avec un message qui le dit."));
    if (config.openRules)
        printLine(stderr, QStringLiteral("ATTENTION: --insecure-open-rules, toutes les requetes sont permises (tests)."));

    server::net::DocumentServer server(config);
    try {
        server.start();
    } catch (const server::net::ServerConfigError &error) {
        printLine(stderr, error.message());
        return 1;
    } catch (const docdb::CloudError &error) {
        printLine(stderr, QStringLiteral("Demarrage impossible : %1").arg(docdb::frenchErrorText(error.code())));
        printLine(stderr, QStringLiteral("Detail technique : %1").arg(docdb::PgConnection::redact(error.toText(), config.databaseUrl)));
        return 1;
    }
    server::program::TerminationSignals termination;
    QObject::connect(&termination, &server::program::TerminationSignals::received, &server,
                     [&server](int) { server.shutDown(shutdownGrace); });
    QObject::connect(&server, &server::net::DocumentServer::stopped, &application, [](bool workEnded) {
        if (!workEnded) {
            // Cut off with the process, applied or not: a device that heard no answer to a
            // commit sends it again under the same id, and it applies once.
            printLine(stderr, QStringLiteral("Arret: un travail sur la base n'a pas fini a temps, il est abandonne."));
            std::_Exit(0);
        }
        QCoreApplication::exit(0);
    });
    printLine(stdout, QStringLiteral("listening on %1").arg(server.port()));
    return application.exec();
}
