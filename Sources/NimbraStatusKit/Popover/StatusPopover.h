#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// The window a status item's details open in: a frameless popup with rounded corners that closes
// when the user clicks anywhere outside it. It sits below its item (or above it, for a panel at
// the bottom of the screen), or at the pointer when the status area does not tell where the item
// is, always within the screen. Every way of closing it ends in didClose. GUI thread only.
class StatusPopover : public QWidget {
    Q_OBJECT
public:
    StatusPopover();

    // Takes the content, which fills the popup; none removes and deletes the current one.
    void setContentViewController(QWidget* content);
    [[nodiscard]] QWidget* contentViewController() const { return content_; }

    // Shows the popup next to the anchor (global coordinates); an empty anchor means the pointer.
    void showRelativeTo(const QRect& anchor);
    [[nodiscard]] bool isShown() const { return isVisible(); }
    // Closes a shown popup; didClose follows.
    void performClose();

    // The popup's top-left corner for its size next to an anchor within a screen's free area.
    [[nodiscard]] static QPoint placement(const QSize& size, const QRect& anchor, const QRect& screen);

Q_SIGNALS:
    void didClose(StatusPopover* popover);

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> content_;
};
