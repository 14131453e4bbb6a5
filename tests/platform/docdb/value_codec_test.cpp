#include "platform/docdb/cloud_error.h"
#include "platform/docdb/value_codec.h"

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

    for (const auto &bytes : damaged) {
        try {
            ValueCodec::decode(bytes);
            ADD_FAILURE() << "decoded " << bytes.toHex().left(40).toStdString();
        } catch (const CloudError &error) {
            EXPECT_EQ(error.code(), codes::internal);
        }
    }
}
