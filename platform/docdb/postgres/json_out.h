#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace docdb {

// JSON text written through a pointer into room made ahead, as a document holds thousands of
// small pieces.
class JsonOut {
public:
    explicit JsonOut(qsizetype expected) { m_text.resize(expected); }

    // Room for `count` more bytes at the end.
    char *room(qsizetype count)
    {
        const qsizetype used = m_used;
        if (m_text.size() - used < count)
            m_text.resize(std::max(used + count, 2 * m_text.size()));
        return m_text.data() + used;
    }
    void advance(char *to) { m_used = to - m_text.constData(); }

    void put(char c) { *room(1) = c, ++m_used; }
    void put(QByteArrayView bytes)
    {
        std::memcpy(room(bytes.size()), bytes.data(), std::size_t(bytes.size()));
        m_used += bytes.size();
    }
    void insert(qsizetype at, QByteArrayView bytes)
    {
        room(bytes.size());
        char *start = m_text.data() + at;
        std::memmove(start + bytes.size(), start, std::size_t(m_used - at));
        std::memcpy(start, bytes.data(), std::size_t(bytes.size()));
        m_used += bytes.size();
    }
    qsizetype size() const { return m_used; }
    QByteArrayView written(qsizetype from) const { return QByteArrayView(m_text.constData() + from, m_used - from); }
    QByteArray take()
    {
        m_text.truncate(m_used);
        return std::move(m_text);
    }

private:
    QByteArray m_text;
    qsizetype m_used = 0;
};

} // namespace docdb
