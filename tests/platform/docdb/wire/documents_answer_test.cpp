// A listen's answer read straight from the frame: the same documents, sequence and errors as
// the tree's decoders, every field name one string for the whole answer.
#include "platform/docdb/wire/documents_answer.h"

#include "platform/docdb/cloud_error.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QSet>

#include <gtest/gtest.h>

#include <limits>

using namespace docdb;
using wire::DocumentsAnswer;

namespace documents_answer_test {

// An undefined value leaves the "data" entry out altogether, while an explicit null is written as
// an entry. The cases below need both forms.
QCborMap documentCbor(const QString &path, qint64 revision, const QCborValue &data)
{
    QCborMap document{{QStringLiteral("path"), path}, {QStringLiteral("rev"), revision}};
    if (!data.isUndefined())
        document.insert(QStringLiteral("data"), data);
    return document;
}

// The entries of more go beside "docs" inside "ok", where a caller adds "seq" or "complete".
// Without them the reader has to fall back on its defaults.
QByteArray answerFrame(const QCborArray &documents, const QCborMap &more = {})
{
    QCborMap ok{{QStringLiteral("docs"), documents}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        ok.insert(it.key(), it.value());
    return QCborValue(QCborMap{{QStringLiteral("id"), 4}, {QStringLiteral("ok"), ok}}).toCbor();
}

// The way the answer was read before: the whole frame as a tree, then its documents.
DocumentsAnswer readThroughTree(const QByteArray &frame)
{
    // A missing "seq" reads as -1 and a missing "complete" as true. The direct reader must use the
    // same defaults, which the case without a sequence checks.
    const QCborMap ok = wire::fromFrame(frame).value(QStringLiteral("ok")).toMap();
    return {wire::decodeDocuments(ok.value(QStringLiteral("docs"))), ok.value(QStringLiteral("seq")).toInteger(-1),
            ok.value(QStringLiteral("complete")).toBool(true)};
}

// The answer, or the error's text.
std::variant<DocumentsAnswer, QString> outcome(const std::function<DocumentsAnswer()> &read)
{
    try {
        return read();
    } catch (const CloudError &error) {
        // Code and message are joined, so the two readers must agree on the wording of a refusal
        // and not just on its kind.
        return error.code() + QLatin1Char(' ') + error.message();
    }
}

void expectSame(const std::variant<DocumentsAnswer, QString> &direct, const std::variant<DocumentsAnswer, QString> &tree)
{
    // Stops here when one reader answers and the other refuses, since the std::get calls below
    // would throw on the wrong alternative.
    ASSERT_EQ(direct.index(), tree.index());
    if (const QString *error = std::get_if<QString>(&tree)) {
        EXPECT_EQ(std::get<QString>(direct), *error);
        return;
    }
    const DocumentsAnswer &a = std::get<DocumentsAnswer>(direct);
    const DocumentsAnswer &b = std::get<DocumentsAnswer>(tree);
    EXPECT_EQ(a.seq, b.seq);
    EXPECT_EQ(a.complete, b.complete);
    // The loop indexes both lists by the first one's size, so unequal sizes must end the
    // comparison.
    ASSERT_EQ(a.documents.size(), b.documents.size());
    for (qsizetype i = 0; i < a.documents.size(); ++i) {
        EXPECT_EQ(a.documents[i].path, b.documents[i].path);
        EXPECT_EQ(a.documents[i].revision, b.documents[i].revision);
        EXPECT_EQ(a.documents[i].data, b.documents[i].data) << a.documents[i].path.toStdString();
    }
}

// Wraps the number 1 in depth maps: a depth of 2 gives {n: {n: 1}}, and 0 gives the bare number.
QCborValue nestedCbor(int depth)
{
    QCborValue value(1);
    for (int i = 0; i < depth; ++i)
        value = QCborMap{{QStringLiteral("n"), value}};
    return value;
}

// Bytes the encoders never write but CBOR allows: read through the tree, as before.
QByteArray byHand(const std::function<void(QCborStreamWriter &)> &data)
{
    // Builds the same nesting as answerFrame, with one document c/d at revision 3 and a sequence
    // of 9, but leaves the encoding of the data to the caller.
    QByteArray frame;
    QCborStreamWriter out(&frame);
    // The lengths are declared up front, so each must match what follows: two entries here, two in
    // "ok", three in the document. An entry added below needs its count raised.
    out.startMap(2);
    out.append(QLatin1StringView("id"));
    out.append(4);
    out.append(QLatin1StringView("ok"));
    out.startMap(2);
    out.append(QLatin1StringView("docs"));
    out.startArray(1);
    out.startMap(3);
    out.append(QLatin1StringView("path"));
    out.append(QLatin1StringView("c/d"));
    out.append(QLatin1StringView("rev"));
    out.append(3);
    out.append(QLatin1StringView("data"));
    // The callback must write exactly one complete item. With none, or with two, the entries after
    // it would be read in the wrong roles.
    data(out);
    out.endMap();
    out.endArray();
    out.append(QLatin1StringView("seq"));
    out.append(9);
    out.endMap();
    out.endMap();
    return frame;
}

TEST(DocumentsAnswerTest, ReadsWhatTheTreeReads)
{
    // Includes both ends of the 64-bit range, a time before 1970, accented text and bytes with a
    // zero in them. The 19 nested maps are accepted, whereas the case with 25 further down is past
    // the bound.
    const QCborMap everyType{
        {QStringLiteral("null"), QCborValue(nullptr)},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("small"), 7},
        {QStringLiteral("negative"), -1234567890123LL},
        {QStringLiteral("lowest"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("highest"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("price"), 12.5},
        {QStringLiteral("third"), 1.0 / 3},
        {QStringLiteral("at"), QCborValue(QCborTag(wire::tags::timestamp), 1766000000123456LL)},
        {QStringLiteral("before1970"), QCborValue(QCborTag(wire::tags::timestamp), -5)},
        {QStringLiteral("nom"), QStringLiteral("Crème brûlée à l'érable")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("raw"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("lines"), QCborArray{QCborMap{{QStringLiteral("id"), QStringLiteral("l1")}}, 2, QCborArray{}}},
        {QStringLiteral("deep"), nestedCbor(19)},
    };
    // The name is used as the trace text, so a failure tells which frame caused it.
    struct Case {
        const char *name;
        QByteArray frame;
    };
    const Case cases[] = {
        {"every stored type", answerFrame({documentCbor(QStringLiteral("r/a"), 3, everyType),
                                           documentCbor(QStringLiteral("r/b"), 4, everyType)},
                                          {{QStringLiteral("seq"), 41}, {QStringLiteral("complete"), false}})},
        {"no documents, no sequence", answerFrame({})},
        {"deleted and empty documents",
         answerFrame({documentCbor(QStringLiteral("r/gone"), 0, QCborValue()),
                      documentCbor(QStringLiteral("r/null"), 2, QCborValue(nullptr)),
                      documentCbor(QStringLiteral("r/empty"), 2, QCborMap{})},
                     {{QStringLiteral("seq"), 5}, {QStringLiteral("complete"), true}})},
        {"unknown entries stepped over",
         answerFrame({QCborMap{{QStringLiteral("path"), QStringLiteral("r/x")}, {QStringLiteral("extra"), QCborArray{1, 2}},
                               {QStringLiteral("rev"), 1}}},
                     {{QStringLiteral("later"), QCborMap{{1, 2}}}})},
        // Left to the tree: the same answer or the same refusal.
        {"a write sentinel in stored data",
         answerFrame({documentCbor(QStringLiteral("r/s"), 1,
                                   QCborMap{{QStringLiteral("t"), QCborValue(QCborTag(wire::tags::serverTimestamp), nullptr)}})})},
        {"nested past the bound", answerFrame({documentCbor(QStringLiteral("r/d"), 1, QCborMap{{QStringLiteral("x"), nestedCbor(25)}})})},
        {"a field name with U+0000",
         answerFrame({documentCbor(QStringLiteral("r/z"), 1, QCborMap{{QStringLiteral("a\u0000b"), 1}})})},
        {"data that is not a map", answerFrame({documentCbor(QStringLiteral("r/t"), 1, QStringLiteral("text"))})},
        {"a document without its revision", answerFrame({QCborMap{{QStringLiteral("path"), QStringLiteral("r/n")}}})},
        {"documents that are not an array", QCborValue(QCborMap{{QStringLiteral("id"), 4},
                                                                {QStringLiteral("ok"), QCborMap{{QStringLiteral("docs"), 3}}}})
                                                 .toCbor()},
        {"indefinite lengths",
         byHand([](QCborStreamWriter &out) {
             // With no count given, the writer opens a map of indefinite length, and endMap closes
             // it with a break byte.
             out.startMap();
             out.append(QLatin1StringView("k"));
             out.append(QLatin1StringView("v"));
             out.endMap();
         })},
        {"a half-precision double", byHand([](QCborStreamWriter &out) {
             out.startMap(1);
             out.append(QLatin1StringView("h"));
             // 1.5 is exact in half precision, so widening it to a double loses nothing.
             out.append(qfloat16(1.5f));
             out.endMap();
         })},
        {"a single-precision double", byHand([](QCborStreamWriter &out) {
             out.startMap(1);
             out.append(QLatin1StringView("f"));
             // 0.1f is not the double 0.1: widened, it is about 0.10000000149. Both readers must
             // arrive at that same widened number.
             out.append(0.1f);
             out.endMap();
         })},
        {"an integer past 64-bit signed", byHand([](QCborStreamWriter &out) {
             out.startMap(1);
             out.append(QLatin1StringView("u"));
             // 18446744073709551615 does not fit a qint64, so reading it as a plain signed integer
             // would change its value.
             out.append(std::numeric_limits<quint64>::max());
             out.endMap();
         })},
        {"a text that is not UTF-8", byHand([](QCborStreamWriter &out) {
             out.startMap(1);
             out.append(QLatin1StringView("bad"));
             // Takes raw bytes and their count, which lets the frame label as text two bytes that
             // never occur in UTF-8.
             out.appendTextString("\xff\xfe", 2);
             out.endMap();
         })},
        {"cut short", answerFrame({documentCbor(QStringLiteral("r/a"), 3, everyType)}).chopped(5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT inside expectSame leaves only that helper, so the remaining cases still
        // run. Wrapping both reads in outcome() lets refusals be compared like answers.
        expectSame(outcome([&] { return wire::readDocumentsAnswer(c.frame); }),
                   outcome([&] { return readThroughTree(c.frame); }));
    }
    // The first case is read directly, not left to the tree: both documents share their names.
    const DocumentsAnswer read = wire::readDocumentsAnswer(cases[0].frame);
    ASSERT_EQ(read.documents.first().data->size(), everyType.size());
    // Compares addresses, not text: equal pointers mean that both documents' first key uses one
    // character buffer. Comparing the strings would pass even if each document had its own copy.
    EXPECT_EQ(read.documents[0].data->firstKey().constData(), read.documents[1].data->firstKey().constData());
}

// Each stored name, counted once per string that holds it.
std::pair<qsizetype, qsizetype> namesAndTheirStrings(const QList<wire::WireDocument> &documents)
{
    // Character buffers are told apart by address, which works because the caller keeps the
    // documents alive throughout. A name held in two separate buffers adds two entries here and
    // one to names.
    QSet<const QChar *> storage;
    QSet<QString> names;
    // A std::function and not a plain auto lambda, because the body calls itself by name for
    // nested maps.
    const std::function<void(const Map &)> collect = [&](const Map &map) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            storage.insert(it.key().constData());
            names.insert(it.key());
            if (const Map *inner = it.value().asMap())
                collect(*inner);
            if (const Array *items = it.value().asArray()) {
                // Looks one array deep: maps directly inside an array are followed, arrays inside
                // arrays are not. Test data nested that way would go uncounted.
                for (const Value &item : *items) {
                    if (const Map *inner = item.asMap())
                        collect(*inner);
                }
            }
        }
    };
    for (const wire::WireDocument &document : documents)
        collect(*document.data);
    // Dereferences the data unchecked, so the documents passed in must all have some. The result
    // pairs distinct names with distinct buffers, and the two are equal when no name is stored
    // twice.
    return {names.size(), storage.size()};
}

TEST(DocumentsAnswerTest, EachFieldNameIsOneStringForTheWholeAnswer)
{
    QCborArray documents;
    for (int i = 0; i < 50; ++i) {
        // Goes into each document twice, so a document has 3 + 2 * 2 = 7 keys but 5 distinct
        // names. That repeats names both within a document and across the 50.
        const QCborMap line{{QStringLiteral("name"), QStringLiteral("Plat %1").arg(i)}, {QStringLiteral("quantity"), 1}};
        documents.append(documentCbor(QStringLiteral("r/s%1").arg(i), 1,
                                      QCborMap{{QStringLiteral("label"), QStringLiteral("Table %1").arg(i)},
                                               {QStringLiteral("lines"), QCborArray{line, line}},
                                               {QStringLiteral("isClosed"), true}}));
    }
    const QByteArray frame = answerFrame(documents);
    const DocumentsAnswer answer = wire::readDocumentsAnswer(frame);
    ASSERT_EQ(answer.documents.size(), 50);
    // The five are label, lines, isClosed, name and quantity. Five buffers for them means that the
    // keys of nested maps are shared too, not just the top-level ones.
    EXPECT_EQ(namesAndTheirStrings(answer.documents), std::pair(qsizetype(5), qsizetype(5)));
    // Read through the tree, each of the 50 documents held strings of its own.
    EXPECT_GT(namesAndTheirStrings(readThroughTree(frame).documents).second, 5 * 50);
}

} // namespace documents_answer_test
