/*
 * Tests box names against one pattern, either answering with a bool or throwing a StoreError.
 */
#include "key_value_store.h"

#include <QRegularExpression>

namespace kvstore {

bool KeyValueStore::isValidBoxName(const QString &name)
{
    // Static, so the pattern is built once. An empty name, "a.b" and a name of 129 letters fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(name).hasMatch();
}

void KeyValueStore::checkBoxName(const QString &name)
{
    if (!isValidBoxName(name))
        throw StoreError(QStringLiteral("Nom de boite invalide : \"%1\" (lettres, chiffres, '_' et '-' uniquement).")
                             .arg(name));
}

} // namespace kvstore
