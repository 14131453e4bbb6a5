#pragma once

#include "board_look.h"
#include "board_providers.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace boards {

// The ticket of the selected session as it would print in the chosen mode, with its status
// chips, the paid mark and the open button.
class BoardPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the boards' models")
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    // title, lines, chips, paidWatermark, openLabel; empty when no session is selected.
    Q_PROPERTY(QVariantMap content READ content NOTIFY changed)

public:
    enum Mode { Bar, Cuisine, Caisse };
    Q_ENUM(Mode)

    // `redraw` draws the board again (a new mode); `open` opens the selected session.
    BoardPreview(std::function<void()> redraw, std::function<void()> open, QObject *parent);

    int mode() const { return m_mode; }
    QVariantMap content() const { return m_content; }

    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE void open() { m_open(); }

    // Draws the session (none: nothing selected); tells the view only of a real change.
    void draw(const std::optional<RoomTableState> &session, const OrderSyncUiStatus &status, const BoardLook &look,
              const PreviewDocumentBuilder &documents);

signals:
    void changed();

private:
    std::function<void()> m_redraw;
    std::function<void()> m_open;
    int m_mode = Caisse;
    int m_drawnMode = Caisse;
    QVariantMap m_content;
};

} // namespace boards
