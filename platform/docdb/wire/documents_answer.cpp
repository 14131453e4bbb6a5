/*
 * Turns the frame of an answer into a DocumentsAnswer, trying a fast way first. DirectReader goes
 * through the bytes once with a single cursor and builds the documents without a CBOR tree in
 * between. Whatever it does not accept raises Irregular, and readDocumentsAnswer() then reads the
 * same frame from the start through the tree. Refusing a frame therefore costs time but not the
 * answer, while a frame accepted here is never seen by the tree's decoders, so a change to the
 * direct reader has to keep its results equal to theirs.
 */
#include "documents_answer.h"

#include "cbor_reader.h"

#include "platform/docdb/value_rules.h"

#include <QFloat16>
#include <QHash>
#include <QUtf8StringView>

#include <cstring>
#include <limits>

namespace docdb::wire {

namespace {

// What the direct reader leaves to the tree's decoders.
struct Irregular {};

// Each method reads from the shared cursor m_in and leaves it just past what it consumed, so the
// order of calls is the order of the bytes. The frame must outlive the reader, which keeps views
// into it.
class DirectReader {
public:
    explicit DirectReader(const QByteArray &frame)
        : m_in(frame, CborReader::Lengths::definiteOnly, cbor::maxPlainNesting)
    {
    }

    DocumentsAnswer answer()
    {
        DocumentsAnswer answer;
        bool okSeen = false;
        forEachEntry([&](QByteArrayView key) {
            if (key != "ok")
                return skip();
            once(okSeen);
            okAnswer(answer);
        });
        // The frame has to be exactly one map: bytes after it are left to the tree, as is an
        // answer without "ok".
        if (!m_in.atEnd())
            throw Irregular{};
        if (!okSeen)
            throw Irregular{};
        return answer;
    }

private:
    CborReader::Head next()
    {
        CborReader::Head head;
        if (!m_in.head(head))
            throw Irregular{};
        return head;
    }

    static void once(bool &seen)
    {
        if (seen)
            throw Irregular{}; // which of two the tree keeps is its own affair
        seen = true;
    }

    void skip()
    {
        if (!m_in.skip())
            throw Irregular{};
    }

    QByteArrayView take(quint64 size)
    {
        if (size > quint64(m_in.remaining()))
            throw Irregular{};
        const QByteArrayView bytes(reinterpret_cast<const char *>(m_in.position()), qsizetype(size));
        m_in.rewind(m_in.position() + size);
        return bytes;
    }

    QByteArrayView utf8(const CborReader::Head &head)
    {
        if (head.major != CborReader::Text)
            throw Irregular{};
        const QByteArrayView bytes = take(head.value);
        // QString::fromUtf8() would replace broken sequences instead of reporting them, so they
        // are refused before any conversion.
        if (!QUtf8StringView(bytes).isValidUtf8())
            throw Irregular{};
        return bytes;
    }

    // When visit is called the cursor stands at the entry's value, and visit must consume exactly
    // that value, by reading or skip(); otherwise the next key would be read from the wrong place.
    template <typename Visit>
    void forEachEntry(Visit visit)
    {
        const CborReader::Head head = next();
        if (head.major != CborReader::Map || head.value > quint64(m_in.remaining()))
            throw Irregular{};
        for (quint64 i = 0; i < head.value; ++i)
            visit(utf8(next()));
    }

    qint64 integer(const CborReader::Head &head)
    {
        // CBOR integers reach beyond qint64 on both sides. A negative item holding n means -1 - n,
        // so 499 gives -500 and the largest n accepted gives the lowest qint64.
        constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
        if (head.major == CborReader::Unsigned && head.value <= largest)
            return qint64(head.value);
        if (head.major == CborReader::Negative && head.value <= largest)
            return -1 - qint64(head.value);
        throw Irregular{};
    }

    void okAnswer(DocumentsAnswer &answer)
    {
        bool documentsSeen = false;
        bool seqSeen = false;
        bool completeSeen = false;
        forEachEntry([&](QByteArrayView key) {
            if (key == "docs") {
                once(documentsSeen);
                documents(answer.documents);
            } else if (key == "seq") {
                once(seqSeen);
                answer.seq = integer(next());
            } else if (key == "complete") {
                once(completeSeen);
                const CborReader::Head head = next();
                // The size test keeps out longer heads whose value happens to match: f9 00 14 is a
                // half float, yet its bits read as 20 too.
                if (head.major != CborReader::Simple || head.size != 1 || (head.value != 20 && head.value != 21))
                    throw Irregular{};
                answer.complete = head.value == 21;
            } else {
                skip();
            }
        });
        if (!documentsSeen)
            throw Irregular{};
    }

    void documents(QList<WireDocument> &out)
    {
        const CborReader::Head head = next();
        if (head.major != CborReader::Array || head.value > quint64(m_in.remaining()))
            throw Irregular{};
        // The count was checked against the bytes left, so a damaged head cannot ask for an
        // allocation out of proportion to the frame.
        out.reserve(qsizetype(head.value));
        for (quint64 i = 0; i < head.value; ++i)
            out.append(document());
    }

    WireDocument document()
    {
        WireDocument document;
        bool pathSeen = false;
        bool revisionSeen = false;
        bool dataSeen = false;
        forEachEntry([&](QByteArrayView key) {
            if (key == "path") {
                once(pathSeen);
                document.path = QString::fromUtf8(utf8(next()));
            } else if (key == "rev") {
                once(revisionSeen);
                document.revision = integer(next());
            } else if (key == "data") {
                once(dataSeen);
                const CborReader::Head head = next();
                // A null, like a missing "data", leaves document.data as it was constructed; path
                // and revision have no such allowance.
                if (head.major == CborReader::Map)
                    document.data = map(head, 0);
                else if (!(head.major == CborReader::Simple && head.size == 1 && head.value == 22))
                    throw Irregular{};
            } else {
                skip();
            }
        });
        if (!pathSeen || !revisionSeen)
            throw Irregular{};
        return document;
    }

    // One string per field name of the answer.
    QString name(QByteArrayView utf8Name)
    {
        const auto known = m_names.constFind(utf8Name);
        if (known != m_names.cend())
            return *known;
        QString name = QString::fromUtf8(utf8Name);
        if (!valueRules::isStorableName(name))
            throw Irregular{};
        // The key is a view into the frame, not a copy, and a repeated name is found without
        // building a new string. Names enter after the storable check, so a hit needs no second
        // one.
        m_names.insert(utf8Name, name);
        return name;
    }

    // As decodeMap() and decodeArray(): the level of the container, checked before it is read.
    Map map(const CborReader::Head &head, int level)
    {
        // The document's own fields are level 0. In {"a": {"b": [1]}} the inner map is level 1 and
        // the array level 2; a container at level 21 is refused.
        if (level > valueRules::maxNesting || head.value > quint64(m_in.remaining()))
            throw Irregular{};
        Map out;
        for (quint64 i = 0; i < head.value; ++i) {
            // Read in a statement of its own: the key comes first in the bytes, and C++ does not
            // fix the order in which call arguments are evaluated.
            const QString key = name(utf8(next()));
            out.insert(out.cend(), key, value(level + 1));
        }
        return out;
    }

    Value value(int level)
    {
        const CborReader::Head head = next();
        switch (head.major) {
        case CborReader::Unsigned:
        case CborReader::Negative: return Value(integer(head));
        case CborReader::Bytes: return Value(take(head.value).toByteArray());
        case CborReader::Text: return Value(QString::fromUtf8(utf8(head)));
        case CborReader::Array: {
            if (level > valueRules::maxNesting || head.value > quint64(m_in.remaining()))
                throw Irregular{};
            Array items;
            items.reserve(qsizetype(head.value));
            for (quint64 i = 0; i < head.value; ++i)
                items.append(value(level + 1));
            return Value(std::move(items));
        }
        case CborReader::Map: return Value(map(head, level));
        case CborReader::Tag:
            if (head.value == tags::timestamp)
                return Value(Timestamp{integer(next())});
            throw Irregular{};
        case CborReader::Simple: return simple(head);
        default: throw Irregular{};
        }
    }

    static Value simple(const CborReader::Head &head)
    {
        // Chosen by info, not by value, because for floats the value holds the number's bits,
        // already in host order. The bytes f9 3c 00 give info 25 and value 0x3c00, which is 1.0.
        // Other simple values, undefined among them, go to the tree.
        switch (head.info) {
        case 20: return Value(false);
        case 21: return Value(true);
        case 22: return Value();
        case 25: {
            const quint16 bits = quint16(head.value);
            qfloat16 half;
            std::memcpy(static_cast<void *>(&half), &bits, sizeof bits);
            return Value(double(half));
        }
        case 26: {
            const quint32 bits = quint32(head.value);
            float single = 0;
            std::memcpy(&single, &bits, sizeof bits);
            return Value(double(single));
        }
        case 27: {
            double number = 0;
            std::memcpy(&number, &head.value, sizeof number);
            return Value(number);
        }
        default: throw Irregular{};
        }
    }

    CborReader m_in;
    QHash<QByteArrayView, QString> m_names;
};

DocumentsAnswer readThroughTree(const QByteArray &frame)
{
    const QCborMap ok = fromFrame(frame).value(QStringLiteral("ok")).toMap();
    DocumentsAnswer answer;
    answer.documents = decodeDocuments(ok.value(QStringLiteral("docs")));
    // The defaults apply when the entry is missing or of another type: seq becomes -1 and the
    // answer counts as complete.
    answer.seq = ok.value(QStringLiteral("seq")).toInteger(-1);
    answer.complete = ok.value(QStringLiteral("complete")).toBool(true);
    return answer;
}

} // namespace

DocumentsAnswer readDocumentsAnswer(const QByteArray &frame)
{
    // A partly filled answer is lost with the exception, so nothing from the first attempt mixes
    // into the second.
    try {
        return DirectReader(frame).answer();
    } catch (const Irregular &) {
        return readThroughTree(frame);
    }
}

} // namespace docdb::wire
