#pragma once

#include "value.h"

#include <QList>
#include <QString>

namespace docdb {

struct Write {
    enum class Kind {
        Set,    // replace the whole document
        Merge,  // nested maps merged field by field, arrays replaced whole
        Update, // keys are dotted field paths; the document must exist ("not-found")
        Delete,
    };
    Kind kind = Kind::Set;
    QString path;
    Map data;
};

// Writes applied all together or not at all.
class WriteBatch {
public:
    WriteBatch &set(const QString &path, const Map &data) { return add(Write::Kind::Set, path, data); }
    WriteBatch &merge(const QString &path, const Map &data) { return add(Write::Kind::Merge, path, data); }
    WriteBatch &update(const QString &path, const Map &fields) { return add(Write::Kind::Update, path, fields); }
    WriteBatch &remove(const QString &path) { return add(Write::Kind::Delete, path, {}); }

    const QList<Write> &writes() const { return m_writes; }
    bool isEmpty() const { return m_writes.isEmpty(); }

private:
    WriteBatch &add(Write::Kind kind, const QString &path, const Map &data)
    {
        m_writes.append(Write{kind, path, data});
        return *this;
    }
    QList<Write> m_writes;
};

} // namespace docdb
