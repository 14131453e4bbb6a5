#include "wire_answers.h"

#include "platform/docdb/wire/wire_codec.h"

namespace server::net {

QCborMap encodeStoredDocument(const StoredDocument &document)
{
    return docdb::wire::encodeDocument({document.path, document.revision, document.data});
}

QCborArray encodeStoredDocuments(const QList<StoredDocument> &documents)
{
    QCborArray array;
    for (const StoredDocument &document : documents)
        array.append(encodeStoredDocument(document));
    return array;
}

QCborMap encodeUser(const auth::AuthUser &user)
{
    QCborMap map;
    map.insert(QLatin1String("uid"), user.uid);
    if (user.email)
        map.insert(QLatin1String("email"), *user.email);
    if (user.displayName)
        map.insert(QLatin1String("displayName"), *user.displayName);
    map.insert(QLatin1String("emailVerified"), user.emailVerified);
    map.insert(QLatin1String("providers"), QCborArray::fromStringList(user.providerIds));
    return map;
}

} // namespace server::net
