#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

class FocusRing;

// A button without a bezel: its content widget is the label, padded by `padding`, over a rounded
// background and an inside outline that the owner sets (both clear by default). The whole rounded
// rectangle takes clicks and hover; the content never sees the mouse. A tooltip of a widget of the
// content (a shortened label's whole text) still shows under the pointer while the button has none
// of its own. Hover changes are reported by hoverChanged (enter true, leave false). GUI thread only.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget* parent = nullptr);

    // The button takes ownership; replaces any earlier content.
    void setContent(QWidget* content, QMargins padding = {});
    [[nodiscard]] QWidget* content() const { return content_; }
    void setHighlight(const QColor& background, const QColor& outline, qreal outlineWidth = 1);
    void setCornerRadius(qreal radius);
    [[nodiscard]] bool isHovered() const { return hovered_; }
    // Whether the button rings itself while the keyboard holds it (FocusRing, on by default); off
    // for an owner that rings something larger around it.
    void setRingsKeyboardFocus(bool rings);

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QColor background_ = Qt::transparent;
    QColor outline_ = Qt::transparent;
    qreal outlineWidth_ = 1;
    qreal cornerRadius_ = 8;
    bool hovered_ = false;
    FocusRing* ring_ = nullptr;
};
