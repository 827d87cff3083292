#pragma once

#include "NimbraApp/Views/Design/AccessibilitySettings.h"

#include <QAbstractButton>
#include <QBrush>
#include <QColor>
#include <QFont>

class SurfaceEffect;

// The common body of the capsule push buttons: an optional symbol before the title, hover
// tracking, the pressed scale of 0.98 (none with reduce motion) and the drop shadow, which falls
// outside the button. Subclasses give the look of each state. Hover and press change the look at
// once, without animation. GUI thread only.
class GlassButton : public QAbstractButton {
    Q_OBJECT
public:
    // How the button is drawn in its current state.
    struct Look {
        QBrush fill;
        QBrush border;
        qreal borderWidth = 1;
        QColor label;
        QColor shadow; // clear for none
        qreal shadowRadius = 0;
        QPointF shadowOffset;
    };

    [[nodiscard]] Look appearance() const { return look(settings()); }
    [[nodiscard]] bool isHovered() const { return hovered_; }
    // A SymbolCatalog name shown before the title; empty for none.
    void setSymbol(const QString& symbol);
    [[nodiscard]] const QString& symbol() const { return symbol_; }
    [[nodiscard]] SurfaceEffect* surfaceEffect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr qreal pressedScale = 0.98;

protected:
    GlassButton(const QString& title, QFont font, int horizontalPadding, QWidget* parent);

    // The look for the current state, from the accessibility settings of the environment.
    [[nodiscard]] virtual Look look(const AccessibilitySettings& settings) const = 0;
    [[nodiscard]] AccessibilitySettings settings() const;
    // Hovered in the sense that changes the look: only while enabled.
    [[nodiscard]] bool showsHover() const { return hovered_ && isEnabled(); }

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();

    QString symbol_;
    int horizontalPadding_;
    bool hovered_ = false;
};
