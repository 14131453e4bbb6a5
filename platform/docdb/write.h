#pragma once

#include "value.h"

#include <QList>
#include <QString>

#include <optional>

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

// The name a kind of write goes by in queued batches and on the wire.
inline const char *writeKindName(Write::Kind kind)
{
    switch (kind) {
    case Write::Kind::Set: return "set";
    case Write::Kind::Merge: return "merge";
    case Write::Kind::Update: return "update";
    case Write::Kind::Delete: return "delete";
    }
    return "set";
}

// The kind a name stands for; nullopt for a name no kind goes by.
inline std::optional<Write::Kind> writeKindNamed(QStringView name)
{
    for (const Write::Kind kind : {Write::Kind::Set, Write::Kind::Merge, Write::Kind::Update, Write::Kind::Delete}) {
        if (name == QLatin1StringView(writeKindName(kind)))
            return kind;
    }
    return std::nullopt;
}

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
