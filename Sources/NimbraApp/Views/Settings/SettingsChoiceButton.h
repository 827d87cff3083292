#pragma once

#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>

#include <optional>

// A button without chrome for one choice among a few (a language segment, a retention option):
// its text on a shape the owner fills and outlines. The whole shape takes the press. Its checked
// state is the chosen state the owner sets; a press does not change it by itself, so the owner
// decides from its model. Dimmed while disabled. GUI thread only.
class SettingsChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor text;
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent; // clear for none
        qreal borderWidth = 1;
    };

    SettingsChoiceButton(const QString& text, SurfaceShape shape, QMargins padding, QWidget* parent = nullptr);

    void setLook(const Look& look);
    // A font the button must also have room for, such as the weight it takes when chosen: its size
    // then stays the same as the look changes, and nothing beside it moves under the pointer.
    void reserveRoomFor(const QFont& font);
    [[nodiscard]] const Look& look() const { return look_; }
    // Chosen: reported to accessibility as checked.
    void setChosen(bool chosen);
    [[nodiscard]] bool isChosen() const { return isChecked(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    SurfaceShape shape_;
    QMargins padding_;
    Look look_;
    std::optional<QFont> reserved_;
};
