#pragma once

#include "core/widgets/view_model/provider_scope.h"
#include "platform/state/provider_container.h"

#include <QTemporaryDir>

#include <memory>

class QQmlEngine;

namespace boardstest {

// A service floor for the boards' screens: a real SQLite store holding open tables
// (one pair sharing a number), takeaway and delivery orders, print states with due and
// failed jobs, and fixture tickets in place of the print service's.
class BoardScene {
public:
    BoardScene();
    ~BoardScene();

    // Makes the provider scope reachable in QML as `testScope`.
    void expose(QQmlEngine &engine);
    view_model::ProviderScope &scope() { return *m_scope; }

private:
    void seed();

    QTemporaryDir m_dir;
    std::unique_ptr<state::ProviderContainer> m_container;
    std::unique_ptr<view_model::ProviderScope> m_scope;
};

} // namespace boardstest
