#pragma once

#include "flood.h"

#include <QUrl>

namespace load {

// Connections of a signed-in account asking many times for a large document and reading
// none of the answers; each cut connection comes back and asks again.
class UnreadAnswersFlood : public Flood {
public:
    UnreadAnswersFlood(QUrl url, QString secret, QString path, int connections, int requests, int firstAddress);
    void start() override;
    QString tally() const override;

private:
    void connectOne(int index);

    QUrl m_url;
    QString m_secret;
    QString m_path;
    int m_connections;
    int m_requests;
    int m_firstAddress;
    qint64 m_asked = 0;
    qint64 m_cut = 0;
};

} // namespace load
