/*
 * Checks which documents a cache passes to its decode callback when one list after another is
 * decoded. The fixture's callback notes each id it is called with in m_decoded, so a test clears
 * that list, decodes again and reads off what was not reused. Results come back in the order of
 * the documents given.
 */
#include "features/orders/data/room_table_decode_cache.h"

#include <gmock/gmock.h>

#include <stdexcept>

using orders::RoomTableDecodeCache;
using orders::RoomTableState;

namespace {

docdb::DocumentSnapshot document(const QString &id, int covers)
{
    docdb::DocumentSnapshot doc;
    doc.path = QStringLiteral("restaurants/r/room_orders/") + id;
    doc.exists = true;
    doc.data.insert(QStringLiteral("covers"), qint64(covers));
    return doc;
}

class DecodeCacheTest : public testing::Test {
protected:
    QStringList m_decoded;
    // The id is noted before the covers are checked, so a document that fails to decode is noted
    // too. Negative covers are how the tests make decoding throw.
    RoomTableDecodeCache m_cache{[this](const docdb::DocumentSnapshot &doc) {
        m_decoded.append(doc.id());
        if (doc.data.value(QStringLiteral("covers")).toInteger() < 0)
            throw std::runtime_error("bad covers");
        RoomTableState state;
        state.id = doc.id();
        state.covers = int(doc.data.value(QStringLiteral("covers")).toInteger());
        return state;
    }};

    QList<int> coversOf(const QList<RoomTableState> &tables)
    {
        QList<int> covers;
        for (const RoomTableState &table : tables)
            covers.append(table.covers);
        return covers;
    }
};

TEST_F(DecodeCacheTest, DecodesOnlyChangedAndNewDocumentsAndForgetsRemovedOnes)
{
    EXPECT_EQ(coversOf(m_cache.decode({document("a", 1), document("b", 2), document("c", 3)})),
              (QList<int>{1, 2, 3}));
    m_decoded.clear();

    // Equal data from a fresh map (not the shared one) is reused too.
    EXPECT_EQ(coversOf(m_cache.decode({document("a", 1), document("b", 5), document("d", 4)})),
              (QList<int>{1, 5, 4}));
    // "a" is unchanged and reused, "b" went from 2 to 5 and "d" is new. "c" is gone, hence three
    // entries and not four.
    EXPECT_EQ(m_decoded, (QStringList{"b", "d"}));
    EXPECT_EQ(m_cache.size(), 3);

    // "c" was dropped: coming back, it is decoded again.
    m_decoded.clear();
    EXPECT_EQ(coversOf(m_cache.decode({document("c", 3)})), (QList<int>{3}));
    EXPECT_EQ(m_decoded, (QStringList{"c"}));
    EXPECT_EQ(m_cache.size(), 1);
}

TEST_F(DecodeCacheTest, ADecodingErrorKeepsTheLastDecodings)
{
    m_cache.decode({document("a", 1), document("b", 2)});
    EXPECT_THROW(m_cache.decode({document("a", 1), document("b", -1)}), std::runtime_error);

    // The calls above have noted ids themselves, so the list is emptied first. If it stays empty,
    // "b" has kept its decoding for 2 covers.
    m_decoded.clear();
    EXPECT_EQ(coversOf(m_cache.decode({document("a", 1), document("b", 2)})), (QList<int>{1, 2}));
    EXPECT_TRUE(m_decoded.isEmpty());
}

} // namespace
