/*
 * Loads a box file and checks it in full before returning any entry. The bytes must parse as one
 * CBOR map with text keys, and each value must be one the codec can decode; other content ends in
 * a StoreError naming the box and the file.
 */
#include "box_file_reader.h"

#include "box_value_codec.h"
#include "store_error.h"

#include <QCborValue>
#include <QFile>

namespace kvstore {

QCborMap readBoxFile(const QString &name, const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Impossible de lire la boite \"%1\" (%2) : %3")
                             .arg(name, filePath, file.errorString()));
    const QByteArray bytes = file.readAll();
    const auto corrupt = [&](const QString &reason) {
        return StoreError(QStringLiteral("La boite \"%1\" est corrompue (%2) : %3").arg(name, filePath, reason));
    };
    QCborParserError parseError;
    const QCborValue root = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError)
        throw corrupt(parseError.errorString());
    // Parsing stops after the first complete value, so leftover bytes show only in the offset.
    if (parseError.offset != bytes.size())
        throw corrupt(QStringLiteral("donnees en trop apres le contenu"));
    if (!root.isMap())
        throw corrupt(QStringLiteral("le contenu n'est pas une table de cles"));
    const QCborMap entries = root.toMap();
    try {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!it.key().isString())
                throw CorruptBoxValue{};
            // The decoded value is dropped: this is a trial run, and the entries are returned
            // still encoded.
            decodeBoxValue(it.value());
        }
    } catch (const CorruptBoxValue &) {
        throw corrupt(QStringLiteral("valeur d'un type inconnu"));
    }
    return entries;
}

} // namespace kvstore
