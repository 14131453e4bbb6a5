/*
 * Checks what listeners deliver: a first snapshot of the current state, then one per relevant
 * change, whether the write comes from the same store object, another one or another process. The
 * cases attach a Recorder, wait for the first snapshot, write, and wait for the count to grow.
 * Deliveries arrive through the event loop, so nothing is recorded until a wait runs it. waitFor
 * only proves that at least so many snapshots came, so exact counts are checked after settle,
 * which flushes out any surplus. A Recorder's callbacks hold its address, so it is declared before
 * its registration and outlives it.
 */
#include "conformance_fixture.h"

#include "support/drain_events.h"

#include <QProcess>
#include <QThread>

#include <functional>

namespace conformance {

using docdb::ListenOptions;
using docdb::Query;
using docdb::SnapshotMetadata;

namespace {

// For checks that nothing more arrives: returns once a later write is seen confirmed. A store
// delivers in the order of its commits, so what the earlier writes were to bring has come by
// then; what that delivery posted runs too.
void settle(DocumentStore &store)
{
    Recorder<DocumentSnapshot> marker;
    // Metadata changes must be included here: the confirmation of the marker write alters only
    // metadata, and a plain listener would stop at the pending snapshot until the wait below timed
    // out.
    auto registration = store.listenDocument("settled/marker", ListenOptions{true}, marker.onNext());
    testsupport::runTask(store.set("settled/marker", Map{}));
    // The first snapshot may show the marker still missing, with no pending write either;
    // requiring `exists` keeps that one from ending the wait early.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !marker.snapshots.isEmpty() && marker.snapshots.last().exists
            && !marker.snapshots.last().metadata.hasPendingWrites;
    }, 20000));
    registration.remove();
    testsupport::drainEvents();
}

} // namespace

// Expects three snapshots in all: the stored document, the update and the removal. The
// confirmations of the two writes add none, because the default options leave metadata changes
// out.
TEST_P(StoreConformance, DocumentListenerGetsAFirstSnapshotThenOnePerChange)
{
    run(store->set("tables/t1", Map{{"n", Value(1)}}));
    Recorder<DocumentSnapshot> seen;
    auto registration = store->listenDocument("tables/t1", {}, seen.onNext(), seen.onError());
    // Never from inside the listen call itself.
    EXPECT_TRUE(seen.snapshots.isEmpty());
    // Waiting runs the event loop, and only then can the first snapshot reach the recorder.
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_TRUE(seen.snapshots[0].exists);
    EXPECT_EQ(seen.snapshots[0].data["n"], Value(1));

    // Nothing waits for deliveries between these two writes, yet they must not be merged: the
    // state with n = 2 has to show up as a snapshot of its own before the removal.
    run(store->update("tables/t1", Map{{"n", Value(2)}}));
    run(store->remove("tables/t1"));
    ASSERT_TRUE(seen.waitFor(3));
    // A fourth snapshot could still be on its way when waitFor returns; settling first makes the
    // exact count below meaningful.
    settle(*store);
    ASSERT_EQ(seen.snapshots.size(), 3);
    EXPECT_EQ(seen.snapshots[1].data["n"], Value(2));
    EXPECT_FALSE(seen.snapshots[2].exists);
    EXPECT_TRUE(seen.errors.isEmpty());
}

TEST_P(StoreConformance, ListenerOnAMissingDocumentSeesItAppear)
{
    Recorder<DocumentSnapshot> seen;
    auto registration = store->listenDocument("tables/later", {}, seen.onNext());
    // A missing document is no error for a listener. It gets a snapshot with `exists` false and
    // the path filled in, and so has a base from which the later set is a change.
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_FALSE(seen.snapshots[0].exists);
    EXPECT_EQ(seen.snapshots[0].path, "tables/later");

    run(store->set("tables/later", Map{}));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_TRUE(seen.snapshots[1].exists);
}

// Two listeners on one document see the same write differently. With metadata the sequence is
// missing, v = 1 pending, v = 1 confirmed: three snapshots. Without it the sequence ends at the
// pending one: two snapshots.
TEST_P(StoreConformance, LocalWritesShowPendingThenConfirmed)
{
    Recorder<DocumentSnapshot> withMetadata;
    Recorder<DocumentSnapshot> dataOnly;
    auto a = store->listenDocument("d/1", ListenOptions{true}, withMetadata.onNext());
    auto b = store->listenDocument("d/1", ListenOptions{false}, dataOnly.onNext());
    ASSERT_TRUE(withMetadata.waitFor(1));
    ASSERT_TRUE(dataOnly.waitFor(1));

    run(store->set("d/1", Map{{"v", Value(1)}}));
    ASSERT_TRUE(withMetadata.waitFor(3));
    settle(*store);

    ASSERT_EQ(withMetadata.snapshots.size(), 3);
    // The data is the same in snapshots 1 and 2; only the pending flag goes from true to false
    // between them, which is why the other listener hears nothing of the second step.
    EXPECT_EQ(withMetadata.snapshots[1].metadata, (SnapshotMetadata{true, false}));
    EXPECT_EQ(withMetadata.snapshots[1].data["v"], Value(1));
    EXPECT_EQ(withMetadata.snapshots[2].metadata, (SnapshotMetadata{false, false}));
    EXPECT_EQ(withMetadata.snapshots[2].data["v"], Value(1));

    // The data-only listener is told at the local write, not at the confirmation, so its last
    // snapshot still says pending although the write has long been confirmed.
    ASSERT_EQ(dataOnly.snapshots.size(), 2);
    EXPECT_TRUE(dataOnly.snapshots[1].metadata.hasPendingWrites);
    EXPECT_EQ(dataOnly.snapshots[1].data["v"], Value(1));
}

TEST_P(StoreConformance, RemovedListenerNeverCallsBackAgain)
{
    Recorder<DocumentSnapshot> seen;
    auto registration = store->listenDocument("d/1", {}, seen.onNext());
    ASSERT_TRUE(seen.waitFor(1));

    // The worker queues the commit's deliveries while this thread sleeps;
    // the removal comes before the event loop runs them.
    auto write = store->set("d/1", Map{{"v", Value(1)}});
    // A plain sleep does not run this thread's event loop. A wait that did would hand the queued
    // delivery to the callback before the removal, and the case would no longer test a removal
    // that overtakes a delivery.
    QThread::msleep(200);
    registration.remove();
    // The first write is finished only after the removal and a second one follows, so both a
    // delivery already queued and a fresh one have to be dropped.
    run(std::move(write));
    run(store->set("d/1", Map{{"v", Value(2)}}));
    settle(*store);
    EXPECT_EQ(seen.snapshots.size(), 1);

    // Removal inside the callback itself.
    Recorder<QuerySnapshot> once;
    // Declared ahead of the call because the callback refers to it. This works since a listener is
    // not called from inside the listen call: by the first delivery the assignment has taken
    // place.
    docdb::ListenerRegistration self;
    self = store->listenQuery(collectionQuery("d"), {}, [&](const QuerySnapshot &s) {
        once.snapshots.append(s);
        self.remove();
    });
    ASSERT_TRUE(once.waitFor(1));
    // A new document in the watched collection would change the answer, so a listener still
    // attached would certainly have a second snapshot to record.
    run(store->set("d/2", Map{}));
    settle(*store);
    EXPECT_EQ(once.snapshots.size(), 1);
}

TEST_P(StoreConformance, QueryListenerDeliversTheWholeResultEachTime)
{
    run(store->set("orders/a", Map{{"open", Value(true)}}));
    run(store->set("orders/b", Map{{"open", Value(false)}}));
    Recorder<QuerySnapshot> seen;
    auto registration = store->listenQuery(collectionQuery("orders").where("open", docdb::FilterOp::Equal, Value(true)), {},
                                           seen.onNext(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_EQ(seen.snapshots[0].docs.size(), 1);

    // Only b changes, but the snapshot must hold a as well: `docs` is the full answer, here in id
    // order, and not the difference.
    run(store->update("orders/b", Map{{"open", Value(true)}}));
    ASSERT_TRUE(seen.waitFor(2));
    QStringList ids;
    for (const auto &doc : seen.snapshots.last().docs)
        ids << doc.id();
    EXPECT_EQ(ids, (QStringList{"a", "b"}));

    // Writes outside the answer disturb no one, not even for metadata.
    Recorder<QuerySnapshot> withMetadata;
    // Registered after b entered the answer, and with metadata included, so it is the listener
    // most easily disturbed by writes that do not concern it.
    auto second = store->listenQuery(collectionQuery("orders").where("open", docdb::FilterOp::Equal, Value(true)),
                                     ListenOptions{true}, withMetadata.onNext());
    ASSERT_TRUE(withMetadata.waitFor(1));
    run(store->set("other/x", Map{}));
    // This one lies in the watched collection and fails only the filter, which is a closer miss
    // than the write to another collection.
    run(store->set("orders/c", Map{{"open", Value(false)}}));
    settle(*store);
    // Two snapshots: the first answer and the entry of b.
    EXPECT_EQ(seen.snapshots.size(), 2);
    EXPECT_EQ(withMetadata.snapshots.size(), 1);
    EXPECT_TRUE(seen.errors.isEmpty());
}

TEST_P(StoreConformance, QueryListenerSaysWhichDocumentsChanged)
{
    const auto paths = [](const QList<DocumentSnapshot> &docs) {
        QStringList out;
        for (const auto &doc : docs)
            out << doc.path;
        return out;
    };
    // The gaps between these ids leave room for b to enter in the middle and for h to enter after
    // the others.
    for (const char *id : {"a", "c", "e", "g"})
        run(store->set(QStringLiteral("orders/") + id, Map{{"open", Value(true)}}));
    Recorder<QuerySnapshot> seen;
    auto registration = store->listenQuery(collectionQuery("orders").where("open", docdb::FilterOp::Equal, Value(true)),
                                           {}, seen.onNext(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    // A first snapshot counts its whole answer as changed, so a listener that follows only the
    // changes can start from nothing.
    EXPECT_EQ(paths(seen.snapshots[0].changedDocs), paths(seen.snapshots[0].docs));
    EXPECT_TRUE(seen.snapshots[0].leftPaths.isEmpty());

    // Each step: one write, the documents said to have changed, the paths said to have left.
    const struct {
        QString path;
        std::optional<bool> open; // nullopt: removed
        QStringList changed;
        QStringList left;
    } steps[] = {
        {"orders/b", true, {"orders/b"}, {}},           // enters in the middle
        {"orders/e", std::nullopt, {}, {"orders/e"}},   // removed
        {"orders/g", false, {}, {"orders/g"}},          // leaves the answer, still stored
        {"orders/a", true, {}, {}},                     // same data: nothing to deliver
        {"orders/c", false, {}, {"orders/c"}},
        {"orders/h", true, {"orders/h"}, {}},           // enters at the end
    };
    // Number of snapshots expected so far, starting with the first answer. Five of the six steps
    // below add one and the update of the note adds another, which makes seven at the end.
    qsizetype delivered = 1;
    for (const auto &step : steps) {
        if (step.open)
            run(store->set(step.path, Map{{"open", Value(*step.open)}}));
        else
            run(store->remove(step.path));
        // A step that expects nothing does not wait. A stray snapshot from it would still be
        // noticed, as it would shift the later counts or exceed the final one.
        if (step.changed.isEmpty() && step.left.isEmpty())
            continue;
        ASSERT_TRUE(seen.waitFor(++delivered)) << qPrintable(step.path);
        // A document that leaves the answer is named in `leftPaths` alone, whether it was deleted
        // or merely stopped matching; `changedDocs` holds only documents that are in the answer
        // now.
        EXPECT_EQ(paths(seen.snapshots.last().changedDocs), step.changed) << qPrintable(step.path);
        EXPECT_EQ(seen.snapshots.last().leftPaths, step.left) << qPrintable(step.path);
    }
    // A change of data in place is one changed document, with its new data.
    run(store->update("orders/b", Map{{"note", Value("second")}}));
    ASSERT_TRUE(seen.waitFor(++delivered));
    ASSERT_EQ(paths(seen.snapshots.last().changedDocs), QStringList{"orders/b"});
    EXPECT_EQ(seen.snapshots.last().changedDocs[0].data["note"], Value("second"));
    settle(*store);
    EXPECT_EQ(seen.snapshots.size(), delivered);
    EXPECT_TRUE(seen.errors.isEmpty());
}

// A listener of changes only: its snapshots, applied one after the other to what it heard
// before, give the answer a whole listener holds, at every step and whoever writes.
TEST_P(StoreConformance, ChangesOnlyListenerHearsWhatMakesTheWholeAnswer)
{
    // Of the four documents stored next, o0 and o2 are open and make the first answer, while o1
    // and o3 are there to enter it later.
    const Query open = collectionQuery("orders").where("open", docdb::FilterOp::Equal, Value(true)).orderedBy("n");
    for (int n = 0; n < 4; ++n)
        run(store->set(QStringLiteral("orders/o%1").arg(n), Map{{"open", Value(n % 2 == 0)}, {"n", Value(n)}}));
    Recorder<QuerySnapshot> whole;
    Recorder<QuerySnapshot> changes;
    auto a = store->listenQuery(open, {}, whole.onNext(), whole.onError());
    auto b = store->listenQuery(open, ListenOptions{.includeMetadataChanges = false, .changesOnly = true},
                                changes.onNext(), changes.onError());
    ASSERT_TRUE(whole.waitFor(1));
    ASSERT_TRUE(changes.waitFor(1));

    // The answer rebuilt from changes alone, by path. `applied` marks how many snapshots have gone
    // into it, so each one is applied once and in the order of arrival.
    QMap<QString, Map> heard;
    qsizetype applied = 0;
    const auto expectSameAnswer = [&](const char *step) {
        // Both listeners must have caught up before they are compared, or one could be a commit
        // ahead of the other.
        settle(*store);
        for (; applied < changes.snapshots.size(); ++applied) {
            const QuerySnapshot &snapshot = changes.snapshots[applied];
            // In this mode the full answer is left out of every snapshot, the first one included.
            EXPECT_TRUE(snapshot.docs.isEmpty()) << step;
            for (const DocumentSnapshot &doc : snapshot.changedDocs)
                heard.insert(doc.path, doc.data);
            // remove() returns the number of entries it took out. Zero would mean the listener is
            // told that a document left which it had never been told about.
            for (const QString &path : snapshot.leftPaths)
                EXPECT_EQ(heard.remove(path), 1) << step << ": " << qPrintable(path) << " left without being heard";
        }
        QMap<QString, Map> answer;
        // Only the latest whole answer matters: each whole snapshot replaces the one before,
        // whereas the changes have to be added up.
        for (const DocumentSnapshot &doc : whole.snapshots.last().docs)
            answer.insert(doc.path, doc.data);
        EXPECT_EQ(heard, answer) << step;
    };
    expectSameAnswer("first answer");
    EXPECT_EQ(heard.size(), 2);

    auto other = database->openStore();
    const struct {
        const char *name;
        std::function<void()> write;
    } steps[] = {
        {"enters", [&] { run(store->update("orders/o1", Map{{"open", Value(true)}})); }},
        {"changes in place", [&] { run(store->update("orders/o0", Map{{"note", Value("vite")}})); }},
        {"leaves, still stored", [&] { run(store->update("orders/o2", Map{{"open", Value(false)}})); }},
        {"removed", [&] { run(store->remove("orders/o0")); }},
        {"outside the answer", [&] { run(store->set("orders/o9", Map{{"open", Value(false)}, {"n", Value(9)}})); }},
        {"another collection", [&] { run(store->set("other/o1", Map{{"open", Value(true)}, {"n", Value(1)}})); }},
        {"by another store object", [&] { run(other->set("orders/o5", Map{{"open", Value(true)}, {"n", Value(5)}})); }},
        {"left by another store object", [&] { run(other->update("orders/o1", Map{{"open", Value(false)}})); }},
        {"several in one commit",
         [&] {
             // One commit in which o6 and o3 enter and o5 leaves. The changes have to give the
             // right answer however the three writes are told.
             docdb::WriteBatch batch;
             batch.set("orders/o6", Map{{"open", Value(true)}, {"n", Value(6)}});
             batch.update("orders/o3", Map{{"open", Value(true)}});
             batch.remove("orders/o5");
             run(store->commit(batch));
         }},
    };
    // The open set goes from {o0, o2} to {o0, o1, o2}, keeps its members through the note, then
    // becomes {o1}, {o1, o5}, {o5} and finally {o3, o6}.
    for (const auto &step : steps) {
        step.write();
        expectSameAnswer(step.name);
    }
    EXPECT_EQ(heard.keys(), (QStringList{"orders/o3", "orders/o6"}));
    EXPECT_TRUE(changes.errors.isEmpty());

    // A document written again as it was tells nothing.
    const qsizetype told = changes.snapshots.size();
    // Written by the other store object with exactly the data the batch stored, so the commit is
    // real but the answer stays as it was.
    run(other->set("orders/o6", Map{{"open", Value(true)}, {"n", Value(6)}}));
    settle(*store);
    EXPECT_EQ(changes.snapshots.size(), told);

    // Past a limit a document that leaves lets in one never heard: refused.
    Recorder<QuerySnapshot> limited;
    auto c = store->listenQuery(open.limitedTo(2), ListenOptions{.includeMetadataChanges = false, .changesOnly = true},
                                limited.onNext(), limited.onError());
    // The refusal comes through the error callback, so the wait looks at `errors`; waitFor counts
    // snapshots only.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !limited.errors.isEmpty(); }, 20000));
    EXPECT_EQ(limited.errors[0].code(), docdb::codes::invalidArgument);
    EXPECT_TRUE(limited.snapshots.isEmpty());
}

// A document path needs an even number of segments and a collection path an odd one.
// "not-a-document" has one segment and "a/b" has two, so each is the wrong kind for its call.
TEST_P(StoreConformance, BadListenerPathsReachTheErrorListener)
{
    Recorder<DocumentSnapshot> doc;
    auto a = store->listenDocument("not-a-document", {}, doc.onNext(), doc.onError());
    Recorder<QuerySnapshot> query;
    auto b = store->listenQuery(collectionQuery("a/b"), {}, query.onNext(), query.onError());
    // Like snapshots, errors come later from the event loop; the listen calls neither throw nor
    // call back on the spot.
    EXPECT_TRUE(doc.errors.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc.errors.isEmpty() && !query.errors.isEmpty(); }, 20000));
    EXPECT_EQ(doc.errors[0].code(), docdb::codes::invalidArgument);
    EXPECT_EQ(query.errors[0].code(), docdb::codes::invalidArgument);
    EXPECT_TRUE(doc.snapshots.isEmpty());
}

TEST_P(StoreConformance, ChangesFromAnotherStoreObjectReachListeners)
{
    Recorder<DocumentSnapshot> seen;
    auto registration = store->listenDocument("d/1", {}, seen.onNext());
    ASSERT_TRUE(seen.waitFor(1));

    auto other = database->openStore();
    run(other->set("d/1", Map{{"by", Value("other")}}));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.snapshots[1].data["by"], Value("other"));
    // Pending describes a store object's own unconfirmed writes. A commit made elsewhere is first
    // seen here when it is already done.
    EXPECT_FALSE(seen.snapshots[1].metadata.hasPendingWrites);
}

TEST_P(StoreConformance, ChangesFromAnotherProcessReachListeners)
{
    const QString peer = qEnvironmentVariable("DOCDB_CONFORMANCE_PEER");
    ASSERT_FALSE(peer.isEmpty()) << "DOCDB_CONFORMANCE_PEER names the peer writer";

    Recorder<DocumentSnapshot> doc;
    auto a = store->listenDocument("tables/t9", {}, doc.onNext());
    Recorder<QuerySnapshot> query;
    auto b = store->listenQuery(collectionQuery("tables"), {}, query.onNext());
    // Both first snapshots must be in before the peer starts. Otherwise its commit could already
    // be part of them, and no second snapshot would follow.
    ASSERT_TRUE(doc.waitFor(1));
    ASSERT_TRUE(query.waitFor(1));

    QProcess process;
    // The order matches what the peer's main reads: backend name, document path, number, and from
    // the fourth argument on whatever the backend needs to find this database.
    process.start(peer, QStringList{GetParam()->name(), "tables/t9", "42"} + database->peerArguments());
    ASSERT_TRUE(process.waitForFinished(30000));
    // The peer exits with 2 for bad usage or an unknown backend and with 1 for an exception, whose
    // text it prints to stderr.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    ASSERT_TRUE(doc.waitFor(2));
    EXPECT_EQ(doc.snapshots[1].data, (Map{{"from", Value("peer")}, {"n", Value(42)}}));
    ASSERT_TRUE(query.waitFor(2));
    ASSERT_EQ(query.snapshots[1].docs.size(), 1);
    EXPECT_EQ(query.snapshots[1].docs[0].id(), "t9");
}

} // namespace conformance
