// The keyboard's ring and Return on the controls that cannot draw a focused look of their own.
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/TestPatience.h"

#include "NimbraApp/Views/Category/CompactActionPill.h"
#include "NimbraApp/Views/Category/FilterPillGroup.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/MainWindow/SidebarItemRow.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

bool keyboardRingShown(const QAbstractButton* control)
{
    const auto* ring = control->findChild<FocusRing*>();
    return ring != nullptr && ring->isShown();
}

struct RingedControl {
    const char* name;
    std::function<QAbstractButton*()> make;
};

const RingedControl ringedControls[] = {
    {"glass pill button", [] { return new GlassPillButton(QStringLiteral("Rescan")); }},
    {"primary glass button", [] { return new PrimaryGlassButton(QStringLiteral("Clean"), false); }},
    {"plain button",
     [] {
         auto* button = new PlainButton;
         button->setContent(new QLabel(QStringLiteral("Scan folders")));
         return button;
     }},
    {"sidebar row",
     [] {
         SidebarItemRow::Content content;
         content.title = QStringLiteral("Trash");
         return new SidebarItemRow(content);
     }},
    {"filter pill", [] { return new FilterPill; }},
    {"compact action pill",
     [] {
         auto* pill = new CompactActionPill;
         pill->setContent(QStringLiteral("doc.on.doc"), QStringLiteral("Copy Path"), Qt::black);
         return pill;
     }},
};

} // namespace

// Tab shows the ring and a click does not; Return and Enter click the button as Space does.
TEST(FocusRing, EachControlShowsTheKeyboardsRingAndTakesReturn)
{
    DesignTest::useInterfaceFont();
    for (const RingedControl& control : ringedControls) {
        SCOPED_TRACE(control.name);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        row->addWidget(before);
        QAbstractButton* button = control.make();
        row->addWidget(button);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestPatience::processMilliseconds));

        button->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_FALSE(keyboardRingShown(button)) << "the pointer shows where a click went";
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_TRUE(keyboardRingShown(button));

        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            const int was = clicks;
            QTest::keyClick(button, key);
            EXPECT_EQ(clicks, was + 1) << QKeySequence(key).toString().toStdString();
        }
        before->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(keyboardRingShown(button)) << "the ring leaves with the keyboard";
    }
}

// In a dialog Return belongs to its default action: a focused button leaves it to the dialog.
TEST(FocusRing, InADialogReturnIsLeftToTheDialog)
{
    QDialog dialog;
    auto* row = new QHBoxLayout(&dialog);
    auto* cancel = new GlassPillButton(QStringLiteral("Cancel"), &dialog);
    row->addWidget(cancel);
    int clicks = 0;
    QObject::connect(cancel, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    auto* confirm = new GlassPillButton(QStringLiteral("Move to Trash"), &dialog);
    row->addWidget(confirm);
    int confirmed = 0;
    QObject::connect(confirm, &QAbstractButton::clicked, [&confirmed] { ++confirmed; });
    // What a dialog with a default action does with Return: here, the confirm button's click.
    struct DefaultOnReturn : QObject {
        QAbstractButton* target;
        explicit DefaultOnReturn(QAbstractButton* button) : target(button) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
                target->click();
            return false;
        }
    } defaultOnReturn(confirm);
    dialog.installEventFilter(&defaultOnReturn);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, TestPatience::processMilliseconds));
    confirm->setFocus(Qt::MouseFocusReason);
    cancel->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(keyboardRingShown(cancel));

    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(clicks, 0) << "Return is the dialog's";
    EXPECT_EQ(confirmed, 1);
    QTest::keyClick(cancel, Qt::Key_Space);
    EXPECT_EQ(clicks, 1) << "Space still clicks the focused button";
}

// A held Return clicks once, however the window system repeats it (unflagged presses alone, or
// a release and a press of one time as on X11); a press whose release went to another window
// while the button was away from the keyboard does not make the next press a repeat.
TEST(FocusRing, AHeldReturnClicksOnce)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    row->addWidget(other);
    auto* button = new GlassPillButton(QStringLiteral("Clean"), &window);
    row->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestPatience::processMilliseconds));
    button->setFocus(Qt::TabFocusReason);
    const auto send = [button](QEvent::Type type, std::uint64_t time) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(button, &event);
    };

    for (std::uint64_t time = 1000; time < 2000; time += 33)
        send(QEvent::KeyPress, 0);
    send(QEvent::KeyRelease, 0);
    EXPECT_EQ(clicks, 1) << "presses alone";

    send(QEvent::KeyPress, 5000);
    for (std::uint64_t time = 5660; time < 7000; time += 33) {
        send(QEvent::KeyRelease, time);
        send(QEvent::KeyPress, time);
    }
    send(QEvent::KeyRelease, 7010);
    EXPECT_EQ(clicks, 2) << "as X11 repeats a held key";

    send(QEvent::KeyPress, 8000);
    other->setFocus(Qt::MouseFocusReason);
    button->setFocus(Qt::TabFocusReason);
    send(QEvent::KeyPress, 9000);
    EXPECT_EQ(clicks, 4) << "the release went elsewhere";
}
