#pragma once

#include "flood.h"

#include <QUrl>

namespace load {

// Connections signing in to e-mail addresses nobody has, each sending the next as soon as
// the last is answered: every one a password derivation, unless the server refuses it.
class SignInFlood : public Flood {
public:
    SignInFlood(QUrl url, int connections, int firstAddress);
    void start() override;
    QString tally() const override;

private:
    void connectOne(int index);

    QUrl m_url;
    int m_connections;
    int m_firstAddress;
    qint64 m_sent = 0;
    qint64 m_wrongPassword = 0;
    qint64 m_tooMany = 0;
    qint64 m_cut = 0;
};

} // namespace load
