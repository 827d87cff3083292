/*
 * Covers the badge at two levels: the static title and tooltip functions run on plain contexts,
 * while clicks, popups, language changes and painting run on live badges in a host window. The
 * host installs a design environment on its window before a badge is added, and badges take their
 * language, note translation and popover factory from it. That factory logs its arguments, so a
 * test can compare what the popover was given with what the tooltip shows. Tests that click or
 * sample pixels render the window first, because they depend on the laid-out size and position of
 * the badge.
 */
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

using BadgeKind = StatusBadge::Kind;

namespace {

// Delivers a full left click at the widget's centre. The widget needs its final size by then,
// since the point is computed from its width and height.
void click(QWidget* widget)
{
    const QPointF point(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The buttons argument describes the state after the event, so it is LeftButton for the press
    // and NoButton once the button is up.
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent runs the handlers before it returns and does not take ownership, so the events can
    // live on the stack and callers can check the badge's state straight away.
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// The arguments of one call to the popover factory, held by value so that they can still be
// checked after the popover has closed.
struct PopoverCall {
    std::optional<QString> detail;
    bool isPermanent = false;
};

// A window whose environment translates one engine note and records what the popover is built with.
struct BadgeHost {
    QWidget window;
    DesignEnvironment* environment;
    // Gains one entry each time a popover is built, so its size also tells whether reopening built
    // a new one.
    std::vector<PopoverCall> popovers;

    BadgeHost()
    {
        environment = DesignEnvironment::install(&window);
        DesignContext context;
        // Translates one exact note, and only for Vietnamese. Any other note or language gets its
        // input back, so an untranslated note stays visible in the tooltip.
        context.translateNote = [](const QString& note, AppLanguage language) {
            if (language == AppLanguage::vietnamese && note == QLatin1String("Xcode is running; quit it before cleaning."))
                return QStringLiteral("Xcode đang chạy; hãy thoát trước khi dọn.");
            return note;
        };
        // Captures the host by address, so the host must stay alive for as long as a badge may
        // open a popover.
        context.makeCautionPopover = [this](const std::optional<QString>& detail, bool isPermanent, QWidget* parent) {
            popovers.push_back({detail, isPermanent});
            return new QLabel(QStringLiteral("Review before removing"), parent);
        };
        environment->setContext(context);
        // A layout constructed with a widget as parent installs itself on it, which is what makes
        // window.layout() usable in add().
        new QHBoxLayout(&window);
    }

    // Adding to the layout reparents the badge to the window. The window then deletes it, and the
    // returned pointer is good for the life of the host.
    StatusBadge* add(StatusBadge* badge)
    {
        window.layout()->addWidget(badge);
        return badge;
    }
};

} // namespace

TEST(StatusBadge, TitlesAndFixedTooltipsInBothLanguages)
{
    struct Case {
        BadgeKind kind;
        const char *en, *vi, *tipEn, *tipVi;
    };
    // Caution is absent because its tooltip is composed from the detail and the permanence; only
    // its title is checked, after the loop.
    const Case cases[] = {
        {BadgeKind::safe, "Safe", "An toàn", "Safe to remove. Rebuilt automatically by the system or your tools if needed.",
         "Xóa an toàn. Hệ thống hoặc công cụ của bạn sẽ tự tạo lại khi cần."},
        {BadgeKind::irreversible, "Can't be undone", "Xóa vĩnh viễn", "Permanent deletion. Bypasses Trash and cannot be undone.",
         "Xóa vĩnh viễn. Bỏ qua Thùng rác và không thể hoàn tác."},
        {BadgeKind::locked, "Locked", "Đang khóa", "Shared with another installed app. Kept automatically to avoid breaking it.",
         "Đang dùng chung với ứng dụng khác. Tự động giữ lại để tránh làm hỏng ứng dụng."},
        {BadgeKind::admin, "Admin", "Quyền quản trị",
         "Stored outside your home folder. Requires an administrator password to remove.",
         "Nằm ngoài thư mục cá nhân. Cần mật khẩu quản trị viên để xóa."},
    };
    // Left at its defaults, which the expectations below treat as English.
    DesignContext english;
    DesignContext vietnamese;
    vietnamese.language = AppLanguage::vietnamese;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(StatusBadge::title(c.kind, AppLanguage::english), QString::fromUtf8(c.en));
        EXPECT_EQ(StatusBadge::title(c.kind, AppLanguage::vietnamese), QString::fromUtf8(c.vi));
        // The detail and the permanence never reach a fixed tooltip.
        EXPECT_EQ(StatusBadge::tooltip(c.kind, QStringLiteral("a note"), true, english), QString::fromUtf8(c.tipEn));
        EXPECT_EQ(StatusBadge::tooltip(c.kind, std::nullopt, false, vietnamese), QString::fromUtf8(c.tipVi));
    }
    EXPECT_EQ(StatusBadge::title(BadgeKind::caution, AppLanguage::vietnamese), QStringLiteral("Xem xét"));
}

TEST(StatusBadge, CautionTooltipTrimsTheDetailAndNamesTheRemoval)
{
    DesignContext vietnamese;
    vietnamese.language = AppLanguage::vietnamese;
    // The trimmed detail "abc" is joined to the standard text with one space and no added full
    // stop. With permanence set, the deletion warning stands in place of both the
    // unchecked-by-default reason and the Trash sentence.
    EXPECT_EQ(StatusBadge::tooltip(BadgeKind::caution, QStringLiteral("  abc \n"), true, DesignContext()),
              QStringLiteral("abc Review before removing. Permanent deletion: bypasses Trash and cannot be undone."));
    // A detail of nothing but whitespace counts as no detail, so the text starts directly with the
    // review sentence and has no leading space.
    EXPECT_EQ(StatusBadge::tooltip(BadgeKind::caution, QStringLiteral(" \n "), true, vietnamese),
              QStringLiteral("Kiểm tra trước khi xóa. Xóa vĩnh viễn: bỏ qua Thùng rác và không thể hoàn tác."));
    // Without a detail or permanence all three standard sentences appear, in the order review,
    // reason, Trash.
    EXPECT_EQ(StatusBadge::tooltip(BadgeKind::caution, std::nullopt, false, DesignContext()),
              QStringLiteral("Review before removing. Unchecked by default because deleting it may affect personal files, "
                             "settings, or large re-downloads. Moves to Trash by default."));
}

// Notes of the scanners often ask for a review or name the Trash themselves; the tooltip then says
// each thing once.
TEST(StatusBadge, CautionTooltipSaysEachThingOnce)
{
    struct Case {
        AppLanguage language;
        const char* note;
        const char* tooltip;
    };
    // The first two notes mention both the review and the Trash, so only the reason is appended.
    // The third mentions just the review and gets the reason and the Trash sentence; the fourth
    // mentions neither and gets all three. The wording need not equal the standard sentence: the
    // first note has "review" in lower case, and the second has an extra word inside the phrase.
    const Case cases[] = {
        {AppLanguage::english, "Personal file — review before removing. Moves to Trash by default.",
         "Personal file — review before removing. Moves to Trash by default. Unchecked by default because deleting it may "
         "affect personal files, settings, or large re-downloads."},
        {AppLanguage::vietnamese, "Tệp cá nhân — hãy kiểm tra kỹ trước khi xóa. Mặc định đưa vào Thùng rác.",
         "Tệp cá nhân — hãy kiểm tra kỹ trước khi xóa. Mặc định đưa vào Thùng rác. Được bỏ chọn sẵn vì có thể ảnh hưởng tệp "
         "cá nhân, thiết lập hoặc phải tải lại nhiều dữ liệu."},
        {AppLanguage::vietnamese, "Chứa các từ mà bộ gõ đã học. Hãy kiểm tra trước khi xóa.",
         "Chứa các từ mà bộ gõ đã học. Hãy kiểm tra trước khi xóa. Được bỏ chọn sẵn vì có thể ảnh hưởng tệp cá nhân, thiết lập "
         "hoặc phải tải lại nhiều dữ liệu. Mặc định đưa vào Thùng rác."},
        {AppLanguage::english, "Tools re-download this on next use.",
         "Tools re-download this on next use. Review before removing. Unchecked by default because deleting it may affect "
         "personal files, settings, or large re-downloads. Moves to Trash by default."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusBadge::standardCautionTooltip(QString::fromUtf8(c.note), false, c.language), QString::fromUtf8(c.tooltip));
    // In the permanent case a note that already asks for a review gains only the deletion warning.
    EXPECT_EQ(StatusBadge::standardCautionTooltip(QStringLiteral("Holds your saved desktop session. Review before removing."), true,
                                                  AppLanguage::english),
              QStringLiteral("Holds your saved desktop session. Review before removing. Permanent deletion: bypasses Trash and "
                             "cannot be undone."));
}

// Qt shows a plain tooltip on one line as wide as its text; the caution explanation ran wider than
// the window.
TEST(StatusBadge, TheCautionTooltipWrapsAndStaysPlainForAssistiveTechnologies)
{
    BadgeHost host;
    StatusBadge* badge = host.add(new StatusBadge(BadgeKind::caution, QStringLiteral("Offline music will be downloaded again.")));
    DesignTest::render(host.window);
    const QString plain = badge->toolTip();
    // The toolTip property itself must hold no markup. Rich text may appear only in what is shown
    // on hover, which is checked after the help event.
    EXPECT_FALSE(Qt::mightBeRichText(plain));
    // Sending the help event directly avoids waiting for the hover delay and goes through the
    // badge's own event handling.
    QHelpEvent help(QEvent::ToolTip, badge->rect().center(), badge->mapToGlobal(badge->rect().center()));
    QCoreApplication::sendEvent(badge, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(Qt::mightBeRichText(QToolTip::text())) << "rich text wraps on a screen of any width";
    // Guards the width check below: if the plain text were shorter than the 600 pixel limit, a
    // narrow label would prove nothing about wrapping.
    const QFontMetrics metrics(QToolTip::font());
    EXPECT_GT(metrics.horizontalAdvance(plain), 700) << "long enough to need wrapping";
    QWidget* label = nullptr;
    // QToolTip has no accessor for its label, so it is found among the top-level widgets by the
    // object name Qt gives it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            label = widget;
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width(), 600);
    // The tooltip is shared by the whole application, so it is dismissed here and not left for
    // later tests.
    QToolTip::hideText();
}

// These badges have no host window, so the kind, detail and permanence must be available without
// an installed environment.
TEST(StatusBadge, SafetyLevelPicksTheKindAndKeepsTheRest)
{
    const StatusBadge caution(SafetyLevel::caution, QStringLiteral("note"), true);
    EXPECT_EQ(caution.kind(), BadgeKind::caution);
    EXPECT_EQ(caution.detail(), QStringLiteral("note"));
    EXPECT_TRUE(caution.isPermanent());
    EXPECT_EQ(StatusBadge(SafetyLevel::safe).kind(), BadgeKind::safe);
}

TEST(StatusBadge, CautionShowsTheTranslatedNoteWhileThePopoverGetsTheOriginal)
{
    BadgeHost host;
    const QString note = QStringLiteral("Xcode is running; quit it before cleaning.");
    StatusBadge* badge = host.add(new StatusBadge(BadgeKind::caution, note, false));
    EXPECT_TRUE(badge->toolTip().startsWith(note));
    // No event loop runs between this call and the next check, so the tooltip has to be rebuilt
    // within setLanguage().
    host.environment->setLanguage(AppLanguage::vietnamese);
    EXPECT_TRUE(badge->toolTip().startsWith(QStringLiteral("Xcode đang chạy; hãy thoát trước khi dọn. Kiểm tra trước khi xóa.")));

    DesignTest::render(host.window);
    click(badge);
    ASSERT_TRUE(badge->showCautionPopover());
    ASSERT_NE(badge->cautionPopover(), nullptr);
    EXPECT_TRUE(badge->cautionPopover()->isVisible());
    ASSERT_EQ(host.popovers.size(), 1u);
    // The language is still Vietnamese here, yet the factory must receive the English note exactly
    // as it was passed to the badge.
    EXPECT_EQ(host.popovers[0].detail, note);
    EXPECT_FALSE(host.popovers[0].isPermanent);

    // A second click toggles the popover shut, after which the accessor returns null and not a
    // hidden widget.
    click(badge);
    EXPECT_FALSE(badge->showCautionPopover());
    EXPECT_EQ(badge->cautionPopover(), nullptr);
}

TEST(StatusBadge, DismissingThePopupClosesItsStateAndOtherKindsIgnoreClicks)
{
    BadgeHost host;
    StatusBadge* caution = host.add(new StatusBadge(BadgeKind::caution));
    // Given a detail and permanence on purpose: neither may make a safe badge open a popover.
    StatusBadge* safe = host.add(new StatusBadge(BadgeKind::safe, QStringLiteral("ignored"), true));
    DesignTest::render(host.window);
    caution->activate();
    ASSERT_NE(caution->cautionPopover(), nullptr);
    caution->cautionPopover()->close(); // what a click elsewhere does
    // Closing the popup from outside must reset the flag as well. If it stayed set, the next
    // activate() would toggle to closed instead of opening again.
    EXPECT_FALSE(caution->showCautionPopover());
    caution->activate();
    EXPECT_TRUE(caution->showCautionPopover());

    click(safe);
    EXPECT_FALSE(safe->showCautionPopover());
    // Both entries come from the two activations of the caution badge; the click on the safe badge
    // adds none.
    EXPECT_EQ(host.popovers.size(), 2u);
}

TEST(StatusBadge, LanguageChangeRetitlesAndResizesTheBadge)
{
    BadgeHost host;
    StatusBadge* badge = host.add(new StatusBadge(BadgeKind::admin));
    // Measured before the language switch, because the size hint follows the current title.
    const int englishWidth = badge->sizeHint().width();
    EXPECT_EQ(badge->toolTip(), StatusBadge::tooltip(BadgeKind::admin, std::nullopt, false, DesignContext()));
    host.environment->setLanguage(AppLanguage::vietnamese);
    EXPECT_GT(badge->sizeHint().width(), englishWidth); // "Quyền quản trị" is longer than "Admin"
    EXPECT_TRUE(badge->toolTip().startsWith(QStringLiteral("Nằm ngoài")));
}

TEST(StatusBadge, DrawsItsKindsFillAndHairline)
{
    struct Case {
        BadgeKind kind;
        QColor fill, border;
    };
    // Locked has no colours of its own here and shares the row hover fill and the general border.
    const Case cases[] = {
        {BadgeKind::safe, ThemeSurface::safeSoft(), ThemeSurface::safeBorder()},
        {BadgeKind::caution, ThemeSurface::cautionSoft(), ThemeSurface::cautionBorder()},
        {BadgeKind::irreversible, ThemeSurface::destructiveSoft(), ThemeSurface::destructiveBorder()},
        {BadgeKind::locked, ThemeSurface::rowHover(), ThemeSurface::border()},
        {BadgeKind::admin, ThemeSurface::adminSoft(), ThemeSurface::adminBorder()},
    };
    BadgeHost host;
    host.environment->setAccessibility({false, false, true}); // the badge border never widens
    std::vector<StatusBadge*> badges;
    for (const Case& c : cases)
        badges.push_back(host.add(new StatusBadge(c.kind)));
    const QImage picture = DesignTest::render(host.window);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(i));
        // Badges are direct children of the window, so their geometry can be used as coordinates
        // in the window's picture.
        const QRect g = badges[i]->geometry();
        EXPECT_EQ(QColor(picture.pixel(g.right() - 4, g.center().y())), cases[i].fill);
        // The middle of the top row lies on the straight part of the outline, away from the
        // rounded ends. The row beneath must already be pure fill, which pins the border to one
        // pixel even with increased contrast on.
        EXPECT_EQ(QColor(picture.pixel(g.center().x(), g.top())), cases[i].border);
        EXPECT_EQ(QColor(picture.pixel(g.center().x(), g.top() + 1)), cases[i].fill);
    }
}
