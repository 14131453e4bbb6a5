// Commits on documents whose paths hold what JSON escapes or encodes: the server hands paths
// to the database inside JSON lists, and each must come back as the same document.
#include "server_test_frames.h"
#include "wire_test_client.h"

#include "support/document_server_process.h"

#include <gtest/gtest.h>

using namespace servertest;
using testsupport::DocumentServerProcess;

namespace {

TEST(CommitPathsOverTheWire, PathsJsonEscapesOrEncodesNameTheirOwnDocuments)
{
    ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
    DocumentServerProcess::Options options;
    options.openRules = true;
    DocumentServerProcess server(options);
    WireTestClient client;
    ASSERT_TRUE(client.open(server.url()));

    const QStringList paths{QStringLiteral("notes/say \"hi\""), QStringLiteral("notes/back\\slash"),
                            QStringLiteral("notes/tab\there"), QStringLiteral("notes/bell\u0001"),
                            QStringLiteral("notes/caf\u00e9 \U0001F37D"), QStringLiteral("notes/say \\\"hi\\\"")};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const docdb::Map first{{QStringLiteral("n"), docdb::Value(1)}};
        const docdb::Map second{{QStringLiteral("n"), docdb::Value(2)}};
        client.ok(QStringLiteral("commit"), setArguments(path, first));
        // Required at the revision it has: applied; at the one it had: refused with it as it is.
        const QCborMap applied = client.ok(QStringLiteral("commit"),
                                           commitArguments({docdb::Write{docdb::Write::Kind::Set, path, second}},
                                                           {{path, 1}}))
                                     .toMap();
        EXPECT_TRUE(applied.value(QLatin1String("applied")).toBool());
        const QCborMap conflict = client.ok(QStringLiteral("commit"),
                                            commitArguments({docdb::Write{docdb::Write::Kind::Set, path, first}},
                                                            {{path, 1}}))
                                      .toMap();
        EXPECT_TRUE(conflict.value(QLatin1String("conflict")).toBool());
        const auto documents = documentsOf(conflict);
        ASSERT_EQ(documents.size(), 1);
        EXPECT_EQ(documents[0].path, path);
        EXPECT_EQ(documents[0].revision, 2);
        EXPECT_EQ(documents[0].data, second);
    }
    // None of them took another's place.
    for (const QString &path : paths) {
        const auto document = docdb::wire::decodeDocument(client.ok(QStringLiteral("get"), pathArguments(path)));
        EXPECT_EQ(document.path, path);
        EXPECT_EQ(document.revision, 2);
    }
}

} // namespace
