/*
 * Pins the chain that gives a print job its identity: a payload is normalised, written as
 * canonical JSON, hashed, joined with role, table and ticket kind into a key, and the key is
 * turned into a job id. Several results are compared with fixed values, because a change in any
 * step would give the same ticket another identity. The later tests take the steps apart: the JSON
 * text, what the hash can tell apart, and what the normalising drops or rewrites.
 */
#include "features/printing/domain/print_idempotency.h"
#include "features/printing/domain/stable_payload_hash.h"

#include <gtest/gtest.h>

using printing::canonicalJson;
using printing::stablePayloadHash;

namespace {

// A full kitchen ticket in which only the text of the single line varies, so a difference in hash
// can come from nowhere else.
docdb::Map receiptPayload(const QString &dateLine)
{
    const docdb::Map line{{QStringLiteral("text"), dateLine},
                          {QStringLiteral("align"), QStringLiteral("center")},
                          {QStringLiteral("size"), QStringLiteral("normal")},
                          {QStringLiteral("fontPoints"), 10.5}};
    return docdb::Map{
        {QStringLiteral("role"), QStringLiteral("cuisine")},
        {QStringLiteral("tableId"), QStringLiteral("T1")},
        {QStringLiteral("ticketLabel"), QStringLiteral("Table 4")},
        {QStringLiteral("ticketKind"), QStringLiteral("Ticket Cuisine")},
        {QStringLiteral("document"),
         docdb::Map{{QStringLiteral("lines"), docdb::Array{line}}, {QStringLiteral("paperWidthKey"), QStringLiteral("80mm")}}},
        {QStringLiteral("sourceLineIds"), docdb::Array{QStringLiteral("L1"), QStringLiteral("L2")}},
    };
}

} // namespace

TEST(StablePayloadHash, HashesTheJsonTextOfAbc)
{
    // A lone text is written with its quotes, so abc makes five bytes of JSON.
    EXPECT_EQ(canonicalJson(QStringLiteral("abc")), QByteArray("\"abc\""));
    EXPECT_EQ(stablePayloadHash(QStringLiteral("abc")), QStringLiteral("b6413aeb93683b70"));
}

TEST(StablePayloadHash, KitchenTicketIdentityIgnoresThePrintedDate)
{
    // The lines differ in case, accent, spacing, date and the presence of a time, yet must all
    // normalise to the same text and so give one hash.
    for (const QString &line : {QStringLiteral("IMPRIME LE 01/02/2024 10:00"), QStringLiteral("Imprimé le 17/11/2026 23:59:01"),
                                QStringLiteral("  IMPRIME   LE 03/03/2025  ")}) {
        const QString hash = printing::buildPrintIdempotencyHash(receiptPayload(line));
        EXPECT_EQ(hash, QStringLiteral("16a209c5ca82c6f4")) << line.toStdString();
        // The parts are joined with "::". The table id is trimmed, so " T1 " appears as T1, while
        // the space inside the ticket kind stays.
        const QString key =
            printing::buildPrintIdempotencyKey(QStringLiteral("cuisine"), QStringLiteral(" T1 "), QStringLiteral("Ticket Cuisine"), hash);
        EXPECT_EQ(key, QStringLiteral("print::cuisine::T1::Ticket Cuisine::16a209c5ca82c6f4"));
        // The id depends on the key alone, so printing the same ticket again leads to the same job
        // id.
        EXPECT_EQ(printing::printJobIdForIdempotencyKey(key), QStringLiteral("df43be61b3a19aea"));
    }
}

// A value, the exact bytes it must be written as, and the name its test is listed under.
struct CanonicalCase {
    const char *name;
    docdb::Value value;
    const char *json;
};

class CanonicalJson : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalJson, WritesTheExpectedText)
{
    EXPECT_EQ(canonicalJson(GetParam().value), QByteArray(GetParam().json));
}

// Integers and whole doubles stay distinct, as 10 and 10.0. A text that is a date with an offset
// is moved to UTC with milliseconds, so 10:00 at +02:00 becomes 08:00Z, but a date without a zone
// is left alone. A timestamp keeps its microseconds. Control characters are escaped and accented
// letters are written as UTF-8. Keys are sorted by character code, which puts "Z" before "a" and
// "é" last.
INSTANTIATE_TEST_SUITE_P(
    Values, CanonicalJson,
    ::testing::Values(
        CanonicalCase{"null", docdb::Value(), "null"},
        CanonicalCase{"integer", docdb::Value(qint64(10)), "10"},
        CanonicalCase{"wholeDouble", docdb::Value(10.0), "10.0"},
        CanonicalCase{"fraction", docdb::Value(7.5), "7.5"},
        CanonicalCase{"smallDouble", docdb::Value(0.0001), "0.0001"},
        CanonicalCase{"hugeDouble", docdb::Value(1e21), "1e+21"},
        CanonicalCase{"tinyDouble", docdb::Value(1.5e-7), "1.5e-7"},
        CanonicalCase{"bools", docdb::Value(docdb::Array{true, false}), "[true,false]"},
        CanonicalCase{"escapes", docdb::Value(QStringLiteral("a\"b\\c\n\t\x01\u00e9")), "\"a\\\"b\\\\c\\n\\t\\u0001\xc3\xa9\""},
        CanonicalCase{"zonedText", docdb::Value(QStringLiteral("2024-05-01T10:00:00+02:00")), "\"2024-05-01T08:00:00.000Z\""},
        CanonicalCase{"zonedTextNoColon", docdb::Value(QStringLiteral("2024-05-01T10:00:00+0200")), "\"2024-05-01T08:00:00.000Z\""},
        CanonicalCase{"localText", docdb::Value(QStringLiteral("2024-05-01T10:00:00")), "\"2024-05-01T10:00:00\""},
        CanonicalCase{"textNotTrimmed", docdb::Value(QStringLiteral(" x ")), "\" x \""},
        CanonicalCase{"timestamp", docdb::Value(docdb::Timestamp{1714550400000123}), "\"2024-05-01T08:00:00.000123Z\""},
        CanonicalCase{"sortedKeys",
                      docdb::Value(docdb::Map{{QStringLiteral("b"), 1}, {QStringLiteral("a"), docdb::Value()},
                                              {QStringLiteral("\u00e9"), 2}, {QStringLiteral("Z"), 3}}),
                      "{\"Z\":3,\"a\":null,\"b\":1,\"\xc3\xa9\":2}"}),
    [](const ::testing::TestParamInfo<CanonicalCase> &info) { return std::string(info.param.name); });

TEST(StablePayloadHash, TellsIntegersFromDoublesAndNullFromMissing)
{
    // The two differ in their JSON text, 10 against 10.0, so a payload must keep its number types
    // when it is stored and read back, or its hash changes.
    EXPECT_NE(stablePayloadHash(docdb::Value(qint64(10))), stablePayloadHash(docdb::Value(10.0)));
    const docdb::Map withNull{{QStringLiteral("a"), 1}, {QStringLiteral("b"), docdb::Value()}};
    const docdb::Map without{{QStringLiteral("a"), 1}};
    // A null is written out as a key of its own, so adding an empty field to a payload changes the
    // hash.
    EXPECT_NE(stablePayloadHash(withNull), stablePayloadHash(without));
    // Two spellings of the same instant share a hash, since both are written as 08:00:00.000Z.
    EXPECT_EQ(stablePayloadHash(QStringLiteral("2024-05-01T10:00:00+02:00")),
              stablePayloadHash(QStringLiteral("2024-05-01T08:00:00.000Z")));
}

// A ticket line as UTF-8 and the text it must become.
struct NormalizeCase {
    const char *input;
    const char *expected;
};

class IdempotencyText : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(IdempotencyText, NormalisesTheLine)
{
    const docdb::Value normalized = printing::normalizePrintPayloadForIdempotency(QString::fromUtf8(GetParam().input));
    EXPECT_EQ(normalized.toString(), QString::fromUtf8(GetParam().expected));
}

// Runs of blanks and tabs shrink to one space and the ends are trimmed. A print date becomes a
// fixed mark behind a heading in one spelling, so "DATE DU TEST :" and "date :" both give "DATE
// :". The mark replaces only a real date: "demain" stays as it is.
INSTANTIATE_TEST_SUITE_P(Lines, IdempotencyText,
                         ::testing::Values(NormalizeCase{"  DATE   DU  TEST :  01/02/2024 10:00:00  ", "DATE : <horodatage>"},
                                           NormalizeCase{"Imprime le 01/02/2024", "IMPRIME LE <horodatage>"},
                                           NormalizeCase{"imprimé le 01/02/2024 10:00", "IMPRIME LE <horodatage>"},
                                           NormalizeCase{"date : 01/02/2024", "DATE : <horodatage>"},
                                           NormalizeCase{"DATE :  demain", "DATE : demain"},
                                           NormalizeCase{" 2  x   STEAK\t FRITES ", "2 x STEAK FRITES"}));

TEST(IdempotencyPayload, DropsDeliveryKeysAtEveryDepth)
{
    // Placed inside an array further down, to show that the printer's address is removed at that
    // depth too while its neighbour stays.
    const docdb::Map nested{{QStringLiteral("printerIp"), QStringLiteral("10.0.0.1")}, {QStringLiteral("keep"), 1}};
    const docdb::Map payload{{QStringLiteral("sourceDeviceId"), QStringLiteral("dev-A")},
                             {QStringLiteral("printerPort"), 9100},
                             {QStringLiteral("inner"), docdb::Array{nested}},
                             {QStringLiteral("role"), QStringLiteral("bar")}};
    // The device, the port and the nested address are gone; the role is kept, as it says which
    // ticket this is.
    const docdb::Map expected{{QStringLiteral("inner"), docdb::Array{docdb::Map{{QStringLiteral("keep"), 1}}}},
                              {QStringLiteral("role"), QStringLiteral("bar")}};
    EXPECT_EQ(printing::normalizePrintPayloadForIdempotency(payload), docdb::Value(expected));

    // Another device and an added success message must not change the hash, so the same ticket
    // sent from two devices is recognised as one.
    docdb::Map otherDevice = payload;
    otherDevice.insert(QStringLiteral("sourceDeviceId"), QStringLiteral("dev-B"));
    otherDevice.insert(QStringLiteral("successMessage"), QStringLiteral("ok"));
    EXPECT_EQ(printing::buildPrintIdempotencyHash(payload), printing::buildPrintIdempotencyHash(otherDevice));
    // The role does count: the same content for the kitchen is a different ticket from the bar's.
    docdb::Map kitchen = payload;
    kitchen.insert(QStringLiteral("role"), QStringLiteral("cuisine"));
    EXPECT_NE(printing::buildPrintIdempotencyHash(payload), printing::buildPrintIdempotencyHash(kitchen));
}
