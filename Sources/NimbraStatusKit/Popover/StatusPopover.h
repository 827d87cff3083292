#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QScrollArea;

// The window a status item's details open in: a frameless popup with rounded corners that closes
// when the user clicks anywhere outside it. It opens beside its item on the side that faces the
// rest of the screen (PopoverPlacement), or at the pointer when the status area does not tell
// where the item is, and stays within the screen's available area: it is placed again whenever
// its content changes size, and a content taller than that area scrolls. Every way of closing it
// ends in didClose. GUI thread only.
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

    // The scrolling area the content lies in; it scrolls only when the content is taller than the
    // screen's available area.
    [[nodiscard]] QScrollArea* scrollArea() const { return scrollArea_; }

Q_SIGNALS:
    void didClose(StatusPopover* popover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Sizes and moves the popup for the content's current size next to the anchor.
    void place();

    QScrollArea* scrollArea_;
    QPointer<QWidget> content_;
    QRect anchor_;
};
