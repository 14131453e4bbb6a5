#pragma once

#include "board_layout.h"
#include "board_look.h"
#include "board_preview.h"
#include "session_board_cells.h"

#include "core/widgets/kit/map_rows_model.h"
#include "core/widgets/view_model/scoped_view_model.h"
#include "features/printing/application/room_print_service.h"
#include "platform/state/provider.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace boards {

// What the tables and takeaway boards share: the listed sessions newest first, the
// selection that follows them, the summary, the preview of the selected session, the
// column sizes and opening a session's order page. What a board draws for its kind of
// session comes from its look.
class SessionBoardModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the boards' models")
    // The listed sessions' cells, by session id: a changed session redraws its own cell.
    Q_PROPERTY(kit::MapRowsModel *cells READ cells CONSTANT)
    // The figures above the board (icon, text, tooltip), keyed by their icon.
    Q_PROPERTY(kit::MapRowsModel *summaryChips READ summaryChips CONSTANT)
    Q_PROPERTY(boards::BoardPreview *preview READ preview CONSTANT)
    Q_PROPERTY(boards::BoardLayout *layout READ layout CONSTANT)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY boardChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)

public:
    // `cellFields`: what the board's cells show, each a role of the cells' model. The look
    // is the board itself, used once it is built.
    SessionBoardModel(const BoardLook &look, const QByteArrayList &cellFields, QObject *parent);

    kit::MapRowsModel *cells() const { return m_cells; }
    kit::MapRowsModel *summaryChips() const { return m_summary; }
    BoardPreview *preview() { return &m_preview; }
    BoardLayout *layout() { return &m_layout; }
    QString selectedId() const { return m_sessions.selectedId().value_or(QString()); }
    bool creating() const { return m_creating; }
    const BoardSessions &sessions() const { return m_sessions; }

    Q_INVOKABLE void select(const QString &id);
    // The double tap: selects, then opens.
    Q_INVOKABLE void openSession(const QString &id);

    // On the application's snack bar.
    void showMessage(const QString &message) const;

signals:
    void boardChanged();
    void creatingChanged();

protected:
    void scopeAttached() override;
    // Something else of the board follows the sessions (the tables board's banner);
    // answers whether it changed.
    virtual bool sessionsChanged() { return false; }

    void rebuild();
    // One change of the sessions moves several providers: they are drawn once, together.
    void scheduleRebuild();
    void setCreating(bool creating);

    template <typename P>
    void follow(const P &provider)
    {
        m_subscriptions.push_back(container()->listen(provider, [this](const auto &) { scheduleRebuild(); }));
    }

private:
    const BoardLook &m_look;
    std::vector<state::Subscription> m_subscriptions;
    bool m_rebuildScheduled = false;
    BoardSessions m_sessions;
    bool m_creating = false;
    SessionBoardCells m_drawnCells;
    kit::MapRowsModel *const m_cells;
    kit::MapRowsModel *const m_summary;
    BoardPreview m_preview;
    BoardLayout m_layout;
    // What the last change told the views of.
    struct Shown {
        QVariantList cells;
        QVariantList summary;
        std::optional<QString> selection;
    } m_shown;
};

// Runs one answering operation of the order actions and shows its answer while the
// model lives; the actions object lives in the coroutine, as long as its call.
template <typename Model, typename Actions, typename Call>
QCoro::Task<void> showAnswer(QPointer<Model> self, Actions actions, Call call)
{
    auto answering = call(actions);
    const QString message = co_await answering;
    if (self)
        self->showMessage(message);
}

// "12.50" for the boards' texts.
QString amountText(double amount);
// One chip of a summary row or a preview: its icon name, value or text, tooltip and tone.
QVariantMap chip(const QString &icon, const QString &text, const QString &tooltip, const QString &tone = {});

} // namespace boards
