/*
 * Checks that CommitAnswer reads a CBOR answer frame just as a full decode of the same content
 * would. The tests build frames by hand or through the wire encoders, read them, and compare
 * flags, sequence, time and documents. Reading and decoding are separate steps: read() finds each
 * document's path and revision, while decodeAll() turns the data into values and can still fail
 * after a successful read. Several tests write the same content with known and with indefinite
 * lengths, since that decides which of the two readers handles it.
 */
#include "platform/docdb/remote/commit_answer.h"

#include <QCborArray>
#include <QCborStreamWriter>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace docdb;
using docdb::remote::CommitAnswer;

namespace {

// Puts the value under "ok" in an envelope of known length, the form the skimming reader takes. No
// test looks at the id.
QByteArray okFrame(const QCborValue &ok)
{
    return QCborValue(QCborMap{{QStringLiteral("id"), 7}, {QStringLiteral("ok"), ok}}).toCbor();
}

// Gives "none" when the frame is read without an error, so a missing refusal shows up as a plain
// mismatch of codes. An exception of another type is not caught and fails the test.
QString readingError(const QByteArray &frame)
{
    try {
        CommitAnswer::read(frame);
    } catch (const CloudError &error) {
        return error.code();
    }
    return QStringLiteral("none");
}

// A map in an array in a map, so that comparing decoded data covers several levels of nesting.
const Map storedSession{{QStringLiteral("covers"), Value(qint64(3))},
                  {QStringLiteral("lines"), Array{Map{{QStringLiteral("id"), Value(QStringLiteral("l1"))}}}}};

} // namespace

// What the reader finds is what a reader of the whole tree finds.
TEST(CommitAnswer, ReadsAnAppliedAnswerAndDecodesItsDocumentsAsTheWholeFrameWould)
{
    // The three documents differ in their data: a nested map, none at all, and an empty map. The
    // second also has a path outside ASCII and revision 0.
    const QCborArray docs = wire::encodeDocuments({{QStringLiteral("r/1"), 4, storedSession},
                                                   {QStringLiteral("r/\u00e9"), 0, std::nullopt},
                                                   {QStringLiteral("r/3"), 9, Map{}}});
    QCborMap ok{{QStringLiteral("applied"), true},
                {QStringLiteral("again"), false},
                {QStringLiteral("time"), wire::encodeValue(Timestamp{1765756800123456})},
                {QStringLiteral("seq"), 42},
                {QStringLiteral("docs"), docs}};
    // The same answer with a key that is not text, and as a frame of indefinite length: the
    // skimming reader leaves both to the whole decoder.
    QCborMap oddKey = ok;
    // The odd key goes inside the "ok" map, next to the fields being read, and not into the
    // envelope. The copy leaves the original map as it was for the other two frames.
    oddKey.insert(qint64(5), QStringLiteral("stepped over"));
    QByteArray indefinite;
    {
        QCborStreamWriter out(&indefinite);
        // Without a size the map is written as indefinite and ends with a break byte. Only the
        // envelope is: the "ok" map inside it is still written with its length.
        out.startMap();
        out.append(QLatin1StringView("id"));
        out.append(7);
        out.append(QLatin1StringView("ok"));
        QCborValue(ok).toCbor(out);
        out.endMap();
    }
    for (const QByteArray &frame : {okFrame(ok), okFrame(oddKey), indefinite}) {
        const CommitAnswer answer = CommitAnswer::read(frame);

        EXPECT_TRUE(answer.applied());
        EXPECT_FALSE(answer.again());
        EXPECT_EQ(answer.seq(), 42);
        // The time is kept as a CBOR value and becomes a timestamp only when decoded here.
        EXPECT_TRUE(wire::decodeValue(answer.time()) == Value(Timestamp{1765756800123456}));
        ASSERT_TRUE(answer.hasDocuments());
        // An assertion rather than an expectation, because the lines below index into the list.
        ASSERT_EQ(answer.documents().size(), 3);
        EXPECT_EQ(answer.documents()[0].path, QStringLiteral("r/1"));
        EXPECT_EQ(answer.documents()[0].revision.toInteger(), 4);
        EXPECT_TRUE(answer.documents()[0].dataIsMap);
        EXPECT_EQ(answer.documents()[1].path, QStringLiteral("r/\u00e9"));
        EXPECT_FALSE(answer.documents()[1].dataIsMap);

        // The expected documents come straight from the encoded array, without passing through a
        // frame or CommitAnswer.
        const QList<wire::WireDocument> expected = wire::decodeDocuments(docs);
        const QList<wire::WireDocument> decoded = answer.decodeAll();
        ASSERT_EQ(decoded.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(decoded[i].path, expected[i].path);
            EXPECT_EQ(decoded[i].revision, expected[i].revision);
            EXPECT_EQ(decoded[i].data.has_value(), expected[i].data.has_value());
            // A document with data on one side only was already reported above; this keeps the
            // comparison from dereferencing an empty optional.
            if (decoded[i].data && expected[i].data) {
                EXPECT_TRUE(*decoded[i].data == *expected[i].data) << i;
            }
        }
    }
}

TEST(CommitAnswer, AConflictOrAnAnswerWithoutDocumentsReadsAsSuch)
{
    // A conflict carries no "applied" key, which has to read as false, yet its documents must
    // still decode.
    const CommitAnswer conflict = CommitAnswer::read(okFrame(
        QCborMap{{QStringLiteral("conflict"), true}, {QStringLiteral("docs"), wire::encodeDocuments({{QStringLiteral("r/1"), 5, storedSession}})}}));
    EXPECT_FALSE(conflict.applied());
    ASSERT_EQ(conflict.decodeAll().size(), 1);
    EXPECT_EQ(conflict.decodeAll().first().revision, 5);

    // Missing fields fall back to neutral values, such as 0 for the sequence. Asking for documents
    // or a time that never came throws instead, so absence cannot pass for an empty list.
    const CommitAnswer bare = CommitAnswer::read(okFrame(QCborMap{{QStringLiteral("applied"), true}}));
    EXPECT_FALSE(bare.hasDocuments());
    EXPECT_EQ(bare.seq(), 0);
    EXPECT_THROW(bare.decodeAll(), CloudError);
    EXPECT_THROW(wire::decodeValue(bare.time()), CloudError);

    // An "ok" that is no map, or no "ok" at all, is not an error: it reads as an answer that
    // applied nothing.
    for (const QByteArray &frame : {okFrame(QCborValue(3)), QCborValue(QCborMap{{QStringLiteral("id"), 1}}).toCbor()}) {
        const CommitAnswer empty = CommitAnswer::read(frame);
        EXPECT_FALSE(empty.applied());
        EXPECT_FALSE(empty.hasDocuments());
    }
}

TEST(CommitAnswer, RefusesWhatIsNotAnAnswerAsInvalidArgument)
{
    const QByteArray whole = okFrame(QCborMap{{QStringLiteral("applied"), true},
                                                  {QStringLiteral("docs"), wire::encodeDocuments({{QStringLiteral("r/1"), 4, storedSession}})}});
    // An empty frame, an array in place of the envelope, and a frame cut three bytes short, whose
    // lengths then promise more than is there.
    const QByteArray cases[] = {
        QByteArray(),
        QCborValue(QCborArray{1}).toCbor(),
        whole.left(whole.size() - 3),
    };
    for (const QByteArray &frame : cases)
        EXPECT_EQ(readingError(frame), QStringLiteral("invalid-argument")) << frame.toHex().toStdString();
}

// Integers, simple values, texts and timestamps are read without a stream reader: each as the
// whole decoder reads it.
TEST(CommitAnswer, FieldsReadAsTheWholeDecoderReadsThem)
{
    using Append = std::function<void(QCborStreamWriter &)>;
    // The integers sit at the edges of the encoding: 0 fits in the first byte, 24 is the first to
    // need another, and 70000 takes four more. The largest quint64 and its negative lie outside
    // the range of qint64.
    const Append scalars[] = {
        [](QCborStreamWriter &out) { out.append(quint64(0)); },
        [](QCborStreamWriter &out) { out.append(quint64(24)); },
        [](QCborStreamWriter &out) { out.append(quint64(70000)); },
        [](QCborStreamWriter &out) { out.append(quint64(std::numeric_limits<qint64>::max())); },
        [](QCborStreamWriter &out) { out.append(std::numeric_limits<quint64>::max()); },
        [](QCborStreamWriter &out) { out.append(qint64(-1)); },
        [](QCborStreamWriter &out) { out.append(std::numeric_limits<qint64>::min()); },
        [](QCborStreamWriter &out) { out.append(QCborNegativeInteger(std::numeric_limits<quint64>::max())); },
        [](QCborStreamWriter &out) { out.append(true); },
        [](QCborStreamWriter &out) { out.append(false); },
        [](QCborStreamWriter &out) { out.append(nullptr); },
        [](QCborStreamWriter &out) { out.append(QCborSimpleType(99)); },
        [](QCborStreamWriter &out) { out.appendUndefined(); },
        [](QCborStreamWriter &out) { out.append(2.5); },
        [](QCborStreamWriter &out) { out.append(QLatin1StringView("r/1")); },
        [](QCborStreamWriter &out) { out.append(QStringLiteral("r/\u00e9t\u00e9")); },
        [](QCborStreamWriter &out) {
            // A tag applies to the item written next, so the two calls make a single map value.
            out.append(QCborTag(wire::tags::timestamp));
            out.append(qint64(1765756800123456));
        },
        [](QCborStreamWriter &out) {
            // The timestamp tag on a text: the tag alone must not make a reader take the content
            // for a number.
            out.append(QCborTag(wire::tags::timestamp));
            out.append(QLatin1StringView("not micros"));
        },
        [](QCborStreamWriter &out) {
            // QCborValue gives a date text under this tag a type of its own, one reason why types
            // are compared below as well as values.
            out.append(QCborKnownTags::DateTimeString);
            out.append(QLatin1StringView("2026-03-14T12:30:00Z"));
        },
    };
    // Writes the same content in either form; only the way lengths are given differs, so any
    // difference in the results comes from the reader.
    const auto frame = [](const Append &scalar, bool indefinite) {
        QByteArray bytes;
        QCborStreamWriter out(&bytes);
        const auto startMap = [&](quint64 size) { indefinite ? out.startMap() : out.startMap(size); };
        startMap(2);
        out.append(QLatin1StringView("id"));
        out.append(7);
        out.append(QLatin1StringView("ok"));
        // The four keys of the loop and "docs" make five pairs.
        startMap(5);
        // Each field gets the same scalar, so it meets values of the wrong type too: true suits
        // "applied" but not "seq".
        for (const char *key : {"applied", "again", "seq", "time"}) {
            out.append(QLatin1StringView(key));
            scalar(out);
        }
        out.append(QLatin1StringView("docs"));
        indefinite ? out.startArray() : out.startArray(1);
        startMap(2);
        out.append(QLatin1StringView("path"));
        scalar(out);
        out.append(QLatin1StringView("rev"));
        scalar(out);
        out.endMap();
        out.endArray();
        out.endMap();
        out.endMap();
        return bytes;
    };
    // Text that is not UTF-8 is refused, whichever reader meets it, also deep in a document.
    QByteArray badData;
    {
        QCborStreamWriter out(&badData);
        out.startMap(2);
        out.append(QLatin1StringView("id"));
        out.append(7);
        out.append(QLatin1StringView("ok"));
        out.startMap(2);
        out.append(QLatin1StringView("applied"));
        out.append(true);
        out.append(QLatin1StringView("docs"));
        out.startArray(1);
        out.startMap(3);
        out.append(QLatin1StringView("path"));
        out.append(QLatin1StringView("r/1"));
        out.append(QLatin1StringView("rev"));
        out.append(4);
        out.append(QLatin1StringView("data"));
        out.startMap(1);
        out.append(QLatin1StringView("name"));
        // The bytes are written as they are, without a check; 0xff and 0xfe never occur in UTF-8.
        // The path and revision beside them are valid.
        out.appendTextString("\xff\xfe", 2);
        out.endMap();
        out.endMap();
        out.endArray();
        out.endMap();
        out.endMap();
    }
    // Reading succeeds because the bad text lies inside the document's data; the error only comes
    // from decodeAll().
    const CommitAnswer withBadData = CommitAnswer::read(badData);
    ASSERT_EQ(withBadData.documents().size(), 1);
    EXPECT_EQ(withBadData.documents()[0].path, QStringLiteral("r/1"));
    try {
        withBadData.decodeAll();
        ADD_FAILURE() << "a document that is not UTF-8 was decoded";
    } catch (const CloudError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("invalid-argument"));
    }
    const Append notUtf8 = [](QCborStreamWriter &out) { out.appendTextString("r/\xff\xfe", 4); };
    // Here the bad text stands in the fields and the path themselves, so read() already refuses
    // the frame, in both forms.
    EXPECT_EQ(readingError(frame(notUtf8, false)), QStringLiteral("invalid-argument"));
    EXPECT_EQ(readingError(frame(notUtf8, true)), QStringLiteral("invalid-argument"));
    for (const Append &scalar : scalars) {
        // The frame's bytes are printed with a failed comparison, as they are what tells which
        // scalar was in use.
        const QByteArray skimmed = frame(scalar, false);

        const CommitAnswer read = CommitAnswer::read(skimmed);
        const CommitAnswer whole = CommitAnswer::read(frame(scalar, true)); // left to the whole decoder
        EXPECT_EQ(read.applied(), whole.applied()) << skimmed.toHex().toStdString();
        EXPECT_EQ(read.again(), whole.again()) << skimmed.toHex().toStdString();
        EXPECT_EQ(read.seq(), whole.seq()) << skimmed.toHex().toStdString();
        EXPECT_EQ(read.time(), whole.time()) << skimmed.toHex().toStdString();
        EXPECT_EQ(read.time().type(), whole.time().type());
        ASSERT_EQ(read.documents().size(), 1);
        ASSERT_EQ(whole.documents().size(), 1);
        EXPECT_EQ(read.documents()[0].revision, whole.documents()[0].revision) << skimmed.toHex().toStdString();
        EXPECT_EQ(read.documents()[0].revision.type(), whole.documents()[0].revision.type());
        EXPECT_EQ(read.documents()[0].path, whole.documents()[0].path) << skimmed.toHex().toStdString();
    }
}
