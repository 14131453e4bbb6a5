/*
 * Supplies named documents as input for parameterized tests that compare two ways of handling the
 * same data. The values sit at the edges of the encodings: integer widths, length limits, special
 * doubles, escapes, key order and empty containers. The using declarations let a test that uses
 * this namespace write Map and Value unqualified.
 */
#pragma once

#include "platform/docdb/value.h"

#include <bit>
#include <cmath>
#include <limits>

// Documents a device sets whole, of every kind of value: what the server takes from the bytes
// sent must be what it makes of the values.
namespace servertest {

using docdb::Map;
using docdb::Value;

// A large, realistic document: nested line items beside integers at both ends of the 64-bit range,
// an infinity, raw bytes and a server timestamp.
inline Map tableSession()
{
    // The null note and the microsecond digits of sentAt are repeated in each line item, so they
    // are also covered inside a map within an array.
    Map line{{QStringLiteral("name"), QStringLiteral("Entrecôte sauce poivre")},
             {QStringLiteral("quantity"), 2},
             {QStringLiteral("unitPrice"), 18.5},
             {QStringLiteral("note"), Value()},
             {QStringLiteral("printerRoles"), docdb::Array{QStringLiteral("cuisine")}},
             {QStringLiteral("sentAt"), docdb::Timestamp{1797300000123456}}};
    // Thirty items are more than the 23 that fit in the first byte of a CBOR array, so the count
    // takes a second byte.
    docdb::Array lines;
    for (int i = 0; i < 30; ++i)
        lines.append(line);
    // The photo gives its size of 5 because its last byte is zero: without the size, QByteArray
    // would stop there and hold 4 bytes. The discount of 0.0 is a double, unlike the integer
    // covers, and has to stay one.
    return Map{{QStringLiteral("lines"), lines},
               {QStringLiteral("covers"), 4},
               {QStringLiteral("isOpen"), true},
               {QStringLiteral("isPaid"), false},
               {QStringLiteral("discount"), 0.0},
               {QStringLiteral("smallest"), std::numeric_limits<qint64>::min()},
               {QStringLiteral("largest"), std::numeric_limits<qint64>::max()},
               {QStringLiteral("infinity"), std::numeric_limits<double>::infinity()},
               {QStringLiteral("photo"), Value(QByteArray("\x89PNG\x00", 5))},
               {QStringLiteral("nested"), Map{{QStringLiteral("a"), Map{{QStringLiteral("b"), docdb::Array{docdb::Array{1}}}}}}},
               {QStringLiteral("updatedAtServer"), Value::serverTimestamp()}};
}

// The name becomes the last part of a GoogleTest name, so it must be unique in the list and hold
// only ASCII letters, digits and underscores.
struct SetDocument {
    const char *name;
    Map data;
};

inline QList<SetDocument> setDocuments()
{
    // CBOR holds an integer up to 23 in its first byte, 24 to 255 in one more, 256 to 65535 in
    // two, and 65536 upwards in four or eight. A negative n is sent as -1 - n, so -25 becomes 24
    // and is the first to need the extra byte. Lengths follow the same steps: 300 times é is 600
    // bytes of UTF-8, and 70000 bytes pass the two-byte limit. In the key pair, the glass starts
    // with D83C in UTF-16, below FF01, but with F0 in UTF-8, above EF. The double
    // 9007199254740993.0 is 2^53 + 1 and rounds to 9007199254740992.
    return {
        SetDocument{"orderSession", tableSession()},
        SetDocument{"emptyMap", Map{}},
        SetDocument{"nestedMapsAndArrays",
                Map{{QStringLiteral("a"), Map{{QStringLiteral("b"), Map{{QStringLiteral("c"), docdb::Array{Map{}, docdb::Array{}, 1}}}}}},
                    {QStringLiteral("list"), docdb::Array{Map{{QStringLiteral("k"), QStringLiteral("v")}}, Value(), true}}}},
        SetDocument{"numbers",
                Map{{QStringLiteral("zero"), 0}, {QStringLiteral("23"), 23}, {QStringLiteral("24"), 24},
                    {QStringLiteral("255"), 255}, {QStringLiteral("256"), 256}, {QStringLiteral("65536"), 65536},
                    {QStringLiteral("big"), qint64(1) << 40}, {QStringLiteral("minus one"), -1},
                    {QStringLiteral("minus 25"), -25}, {QStringLiteral("half"), 0.5}, {QStringLiteral("three"), 3.0},
                    {QStringLiteral("tiny"), 5e-324}, {QStringLiteral("nan"), std::nan("")},
                    {QStringLiteral("minus infinity"), -std::numeric_limits<double>::infinity()}}},
        SetDocument{"textWithAccents",
                Map{{QStringLiteral("note"), QStringLiteral("Crème brûlée, pâté — « à point » 12 €")},
                    // Ordered one way in UTF-16, the other in UTF-8.
                    {QStringLiteral("k🍷"), QStringLiteral("🍷 Château")},
                    {QStringLiteral("k\uff01"), QStringLiteral("！")},
                    {QStringLiteral("empty"), QString()},
                    {QStringLiteral("long"), QString(300, QChar(u'é'))}}},
        SetDocument{"timestampsAndBytes",
                Map{{QStringLiteral("at"), docdb::Timestamp{1797300000123456}},
                    {QStringLiteral("epoch"), docdb::Timestamp{0}},
                    {QStringLiteral("before epoch"), docdb::Timestamp{-5}},
                    {QStringLiteral("photo"), Value(QByteArray("\x89PNG\x00", 5))},
                    {QStringLiteral("no bytes"), Value(QByteArray())},
                    {QStringLiteral("long bytes"), Value(QByteArray(70000, 'x'))}}},
        SetDocument{"escapesAndTags",
                Map{{QStringLiteral("quote \" and \\"), QStringLiteral("line\nbreak\ttab\r\x01\x1f\x7f \"quoted\" \\")},
                    {QStringLiteral("with U+0000"), QString::fromUtf8("a\0b", 3)},
                    {QStringLiteral("$tagLike"), 1},
                    {QStringLiteral("stamp"), Value::serverTimestamp()},
                    {QStringLiteral("wrapped"), Map{{QStringLiteral("$time"), 2}, {QStringLiteral("x"), QStringLiteral("y")}}}}},
        SetDocument{"unusualNumbersAndTexts",
                Map{{QStringLiteral("minus zero"), -0.0},
                    {QStringLiteral("negative nan"), -std::nan("")},
                    {QStringLiteral("nan with payload"), std::bit_cast<double>(quint64(0x7ff8000000000123))},
                    {QStringLiteral("signalling nan"), std::bit_cast<double>(quint64(0x7ff0000000000001))},
                    {QStringLiteral("huge"), 1e300},
                    {QStringLiteral("integral"), 9007199254740993.0},
                    {QStringLiteral(""), QStringLiteral("empty name")},
                    {QStringLiteral("noncharacters"), QStringLiteral("\ufffe\uffff \u2028\u2029")},
                    {QStringLiteral("$"), Map{{QStringLiteral("$"), QStringLiteral("$")}}}}},
        SetDocument{"serverTimestamps",
                Map{{QStringLiteral("a"), Value::serverTimestamp()},
                    {QStringLiteral("m"), 1},
                    {QStringLiteral("z"), Value::serverTimestamp()}}}};
}

} // namespace servertest
