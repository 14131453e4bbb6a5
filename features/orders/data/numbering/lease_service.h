#pragma once

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/document_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace numbering {

struct CloudOrderNumberReservation {
    qint64 continuousNumber = 0;
    qint64 dailyNumber = 0;
    friend bool operator==(const CloudOrderNumberReservation &, const CloudOrderNumberReservation &) = default;
};

// Reserves numbers for a session that already exists (one stored without numbers).
class LeaseService {
public:
    LeaseService(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId);

    // Raises the continuous counter and the daily one in one transaction. Nothing
    // for an empty namespace or a transient cloud failure; other errors reach the caller.
    QCoro::Task<std::optional<CloudOrderNumberReservation>> acquireLiveOrderNumbers(QString dailyNamespace);

    static bool isTransientFailure(const docdb::CloudError &error);

    const QString &restaurantId() const { return m_restaurantId; }

private:
    static QCoro::Task<CloudOrderNumberReservation> reserve(std::shared_ptr<docdb::DocumentStore> store,
                                                            QString restaurantId, QString dailyNamespace);

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
};

} // namespace numbering
