#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_codec.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace docdb;

TEST(ValueCodec, DamagedBytesFailWithAnInternalError)
{
    const QByteArray good = ValueCodec::encode(Map{{"text", Value("abc")}, {"list", Value(Array{Value(1), Value(2.0)})}});
    ASSERT_EQ(ValueCodec::decode(good).size(), 2);

    QList<QByteArray> damaged = {QByteArray(), QByteArray("\x02m\x00", 3), good + 'x'};
    for (qsizetype cut = 1; cut < good.size(); ++cut)
        damaged.append(good.left(cut));
    // A length far beyond the end.
    damaged.append(QByteArray("\x01m\x01\xff\xff\xff\xff\x0f", 8));
    // Nesting deep enough to exhaust the stack if it were followed.
    damaged.append(QByteArray("\x01m\x01\x01k", 5) + QByteArray("a\x01", 2).repeated(100000));

    const QSet<QString> oneField{QStringLiteral("text")};
    for (const auto &bytes : damaged) {
        for (const bool partly : {false, true}) {
            try {
                partly ? ValueCodec::decodeFields(bytes, oneField) : ValueCodec::decode(bytes);
                ADD_FAILURE() << (partly ? "partly " : "") << "decoded " << bytes.toHex().left(40).toStdString();
            } catch (const CloudError &error) {
                EXPECT_EQ(error.code(), codes::internal);
            }
        }
    }
}

TEST(ValueCodec, ChosenFieldsComeBackExactlyAndTheOthersAreLeftOut)
{
    const Map whole{{"isClosed", Value(false)},
                    {"lines", Value(Array{Value(Map{{"qty", Value(2)}, {"note", Value("sans sel")}}), Value(Timestamp{42})})},
                    {"meta", Value(Map{{"by", Value(QByteArray("\x00\x01", 2))}, {"at", Value(1.5)}})},
                    {"number", Value(qint64(1) << 60)},
                    {"é", Value()}};
    const QByteArray bytes = ValueCodec::encode(whole);
    const QList<QSet<QString>> selections = {{}, {"isClosed"}, {"number", "é"}, {"lines", "meta", "missing"},
                                             {"isClosed", "lines", "meta", "number", "é"}};
    for (const auto &fields : selections) {
        Map expected;
        for (const auto &field : fields) {
            if (whole.contains(field))
                expected.insert(field, whole.value(field));
        }
        EXPECT_EQ(ValueCodec::decodeFields(bytes, fields), expected) << QStringList(fields.cbegin(), fields.cend()).join(',').toStdString();
    }
}
