#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// An accent ring around a control while the keyboard gave it the focus (Tab, Backtab, a
// shortcut), for controls too small to draw one inside their own edge (a checkbox) or whose look
// has no focused state (a plain button). A click gives no ring: the pointer already shows where
// the user is. The ring is drawn by a sibling laid over the control's parent, `outset` points
// outside the control, transparent to the mouse and following the control. Owned by the control.
//
// A button so ringed also takes Return and Enter as it takes Space: it clicks. In a dialog, Return
// stays the dialog's (its default button), and the button leaves it to it. GUI thread only.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // A corner radius of half the ring's height: the ring of a capsule.
    static constexpr qreal capsule = -1;

    FocusRing(QWidget* control, qreal cornerRadius, int outset = 3);
    ~FocusRing() override;

    [[nodiscard]] bool isShown() const;
    // Tab, Backtab and shortcuts: the reasons the user cannot see where the focus went.
    [[nodiscard]] static bool isKeyboardReason(Qt::FocusReason reason);
    // For a button that draws its own ring: Return and Enter click it as Space does, outside a
    // dialog, as they click a button this class rings.
    static void clickOnReturn(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(bool shown);
    void place();

    QWidget* control_;
    qreal cornerRadius_;
    int outset_;
    QPointer<QWidget> ring_;
};
