#pragma once

#include <QByteArray>

namespace docdb {
class PgConnection;
}

namespace server {

// The tables of the document store and the commit function, created or upgraded in place:
// a database written by earlier versions keeps its documents and its change log.
class StoreSchema {
public:
    // `quotedSchema` is a checked plain name in double quotes; identifiers cannot be bound.
    explicit StoreSchema(QByteArray quotedSchema) : m_schema(std::move(quotedSchema)) {}

    // Serialised by an advisory lock, so that several servers may start at once.
    void ensure(docdb::PgConnection &connection) const;

    // The schema-qualified name of the commit function.
    QByteArray commitFunction() const { return m_schema + ".commit_documents"; }

private:
    bool isCurrent(docdb::PgConnection &connection, const QByteArray &version) const;
    QByteArray tablesScript() const;
    QByteArray readFunctionScript() const;
    // commit_documents.sql for this schema.
    QByteArray commitFunctionScript() const;

    QByteArray m_schema;
};

} // namespace server
