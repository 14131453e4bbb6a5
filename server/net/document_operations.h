#pragma once

#include "access_policy.h"
#include "answer_cache.h"
#include "commit_frame.h"
#include "listen_target.h"
#include "wire_answers.h"

#include "platform/docdb/cloud_error.h"

#include <QCborMap>
#include <QCborValue>

#include <optional>

namespace server {
class DocumentDatabase;
}

namespace server::net {

// The answer of a listen and the sequence it reflects: changes after it are pushed.
struct ListenAnswer {
    FrameParts answer; // the "ok" value, as CBOR
    qint64 sequence = 0;
};

// The document requests of one caller, run on a worker: each decodes its arguments, asks the
// access policy, does the database work and encodes its "ok" value (as CBOR bytes for get,
// query and commit, whose documents are written straight into them). Refusals throw
// docdb::CloudError "permission-denied", malformed arguments "invalid-argument". The rules
// read what they consult from the database as it is now: a member switched off is refused
// from the next request on.
class DocumentOperations {
public:
    // `maxAnswerBytes`: the documents of one answer (get, query, listen) beyond which it is
    // refused with "resource-exhausted", rather than sent to a connection that would be cut.
    // `answers`: where the encoded forms of large documents are kept between reads (none: every
    // read decodes and encodes its document).
    DocumentOperations(DocumentDatabase &database, const AccessPolicy &policy, std::optional<rules::Caller> caller,
                       qint64 maxAnswerBytes = defaultMaxAnswerBytes, AnswerCache *answers = nullptr);
    static constexpr qint64 defaultMaxAnswerBytes = 62LL * 1024 * 1024;

    QByteArray get(const QCborMap &request);
    // The document at `path` as it is now, as the Doc a get answers and a push carries, with
    // its revision (0: missing).
    AnswerCache::Entry encodedDocument(const QString &path);
    FrameParts query(const QCborMap &request);
    QByteArray commit(const QCborMap &request);
    // A commit whose arguments were decoded already; `sentData`: per write, its data as sent
    // when reusable (see decodePlainCommitFrame).
    // `frameHead`: bytes the "ok" value is written after (the frame around it), so that the
    // answer is not copied again.
    QByteArray commit(const CommitRequest &request, const QList<std::optional<SentData>> &sentData = {},
                      QByteArray frameHead = {});
    // `since`: the last sequence the device saw, when it resumes.
    ListenAnswer listen(const ListenTarget &target, std::optional<qint64> since);

    // The listen target a request names ("path" or "query"), checked; throws "invalid-argument".
    static ListenTarget decodeTarget(const QCborMap &request);

private:
    void requireRead(const StoredDocument &document, rules::RuleLookup &lookup) const;
    // The documents of a target the caller may see: read by path, or listed by the query.
    QList<StoredDocument> readable(const ListenTarget &target, const QList<StoredDocument> &documents,
                                   rules::RuleLookup &lookup) const;
    QList<StoredDocument> changedSince(const ListenTarget &target, const ChangeBatch &batch) const;
    // The documents of a query the caller may see, as the CBOR array of an answer; `sequence`:
    // the latest change when they were chosen.
    FrameParts readableQueryCbor(const ListenTarget &target, rules::RuleLookup &lookup, qint64 &sequence);

    DocumentDatabase &m_database;
    const AccessPolicy &m_policy;
    std::optional<rules::Caller> m_caller;
    qint64 m_maxAnswerBytes;
    AnswerCache *m_answers;
};

// The refusal of the access rules: docdb::CloudError "permission-denied".
docdb::CloudError permissionDenied();
// The refusal of an answer of more than `maxBytes`: docdb::CloudError "resource-exhausted".
docdb::CloudError answerTooLarge(qint64 maxBytes);
[[noreturn]] void refuse();

} // namespace server::net
