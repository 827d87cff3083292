// The rows of the uninstaller's lists and what they ask of their owners.

#include "NimbraAppTests/Views/Category/CategoryScreenSupport.h"
#include "NimbraAppTests/Views/Design/TextFit.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerTestSupport.h"
#include "TestSupport/CollectedMessages.h"

#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppIconCache.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolRowView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"
#include "TestSupport/TestPatience.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <cstdlib>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

using namespace UninstallerTest;

namespace {

// Records what a row asks of its owner. The closures hold a pointer to this object, so it must not
// be moved or destroyed while a row may still call them.
struct AppRowCalls {
    std::vector<bool> toggles;
    int selects = 0;
    int reveals = 0;
    int quits = 0;

    // The order is fixed by the row's Actions: toggle, select, reveal, quit. Three of the four
    // have the same shape, so swapping two of them would still compile and count the wrong
    // request.
    AppRowView::Actions actions()
    {
        return {[this](bool on) { toggles.push_back(on); }, [this] { ++selects; }, [this] { ++reveals; }, [this] { ++quits; }};
    }
};

// The positional values after the record are read by the row as follows: the first flag is the
// selection, the third running, the fourth quitting and the fifth cleaning; an optional last text
// names another launcher. Keep the order in mind when adding a case, as the flags all have the
// same type.
AppRowView* appRow(Host& host, AppRowView::Values values, AppRowCalls& calls, AppLanguage language = AppLanguage::english)
{
    auto* row = host.place(new AppRowView);
    row->setValues(std::move(values), calls.actions(), language);
    return row;
}

// Midday keeps the date well away from midnight on both sides, so a shift of some hours cannot
// turn it into a neighbouring day.
QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0)); }

} // namespace

TEST(AppRowView, MetaLinesFallBackToTheEntrysFolder)
{
    ScopedLocale locale;
    struct Case {
        const char* version;
        std::optional<QDateTime> installed;
        const char* row;
        const char* header;
    };
    // The four cases are all combinations of a known or missing version and date. The header line
    // ends with the folder in each of them, while the row shows the folder only when it has
    // neither of the other two, so that it is never left blank.
    const Case cases[] = {
        {"2.4", day(2024, 1, 5), "v2.4 · Jan 5, 2024", "Version 2.4 · Installed Jan 5, 2024 · /usr/share/applications"},
        {"2.4", std::nullopt, "v2.4", "Version 2.4 · /usr/share/applications"},
        {"", day(2024, 1, 5), "Jan 5, 2024", "Installed Jan 5, 2024 · /usr/share/applications"},
        {"", std::nullopt, "/usr/share/applications", "/usr/share/applications"},
    };
    for (const Case& c : cases) {
        InstalledAppRecord record = app(QStringLiteral("Editor"), 0);
        record.version = QString::fromLatin1(c.version);
        record.installedAt = c.installed;
        EXPECT_EQ(AppUninstallDetailView::rowMetaLine(record, AppLanguage::english), QString::fromUtf8(c.row));
        EXPECT_EQ(AppUninstallDetailView::metaLine(record, AppLanguage::english), QString::fromUtf8(c.header));
    }
    InstalledAppRecord dated = app(QStringLiteral("Editor"), 0);
    dated.version = QStringLiteral("2.4");
    dated.installedAt = day(2024, 1, 5);
    EXPECT_EQ(AppUninstallDetailView::metaLine(dated, AppLanguage::vietnamese),
              QStringLiteral("Phiên bản 2.4 · Cài đặt 5 thg 1, 2024 · /usr/share/applications"));
}

// dpkg's epoch orders versions and is no part of the version people read; the record keeps it.
TEST(AppRowView, VersionsShowWithoutTheDebianEpoch)
{
    struct Case {
        AppInstallOwner::Kind owner;
        const char* version;
        const char* shown;
    };
    // Only digits before the first colon count as an epoch, and only for a Debian package.
    // "1:43.0.1-2" loses "1:" and "12:1.0" loses "12:", but "2.4:1" has a dot before the colon,
    // ":1.0" has nothing there, and the Flatpak version is not dpkg's, so these three stay whole.
    const Case cases[] = {
        {AppInstallOwner::Kind::debianPackage, "1:43.0.1-2", "v43.0.1-2"},
        {AppInstallOwner::Kind::debianPackage, "12:1.0", "v1.0"},
        {AppInstallOwner::Kind::debianPackage, "2.4:1", "v2.4:1"},
        {AppInstallOwner::Kind::debianPackage, ":1.0", "v:1.0"},
        {AppInstallOwner::Kind::flatpak, "1:2", "v1:2"},
    };
    for (const Case& c : cases) {
        InstalledAppRecord record = app(QStringLiteral("Calculator"), 0);
        record.owner.kind = c.owner;
        record.version = QString::fromLatin1(c.version);
        EXPECT_EQ(AppUninstallDetailView::rowMetaLine(record, AppLanguage::english), QString::fromLatin1(c.shown));
        // mid(1) takes off the leading v of the row's form, as the header writes the word Version
        // in its place.
        EXPECT_EQ(AppUninstallDetailView::metaLine(record, AppLanguage::english),
                  QStringLiteral("Version ") + QString::fromLatin1(c.shown).mid(1) + QStringLiteral(" · /usr/share/applications"));
        // The epoch is dropped from the shown text alone; the record must come out of both calls
        // unchanged.
        EXPECT_EQ(record.version, QString::fromLatin1(c.version));
    }
}

// An application installed by hand says who put it there: a root-owned folder in /opt seen by
// another user is the administrator's, not "you".
TEST(AppUninstallDetailView, TheOwnerLineNamesWhoInstalledAnApplicationByHand)
{
    using Installer = InstalledAppRecord::Installer;
    struct Case {
        std::optional<Installer> installer;
        const char* english;
        const char* vietnamese;
    };
    const Case cases[] = {
        {Installer{Installer::Kind::you, {}}, "Installed by you", "Do bạn tự cài đặt"},
        {Installer{Installer::Kind::administrator, {}}, "Installed by the administrator", "Do quản trị viên cài đặt"},
        {Installer{Installer::Kind::otherAccount, QStringLiteral("mai")}, "Installed by mai", "Do mai cài đặt"},
        {std::nullopt, "Installed by hand", "Cài đặt thủ công"},
    };
    for (const Case& c : cases) {
        InstalledAppRecord record = app(QStringLiteral("Tool"), 0);
        // The same owner and folder are used in every case, so the line can differ only through
        // installedBy. Without a value there the neutral "by hand" wording is used, not a guess at
        // a person.
        record.owner = {AppInstallOwner::Kind::userInstall, {}, true, {FileURL::fromPath(QStringLiteral("/opt/Tool"))}, {}};
        record.installedBy = c.installer;
        EXPECT_EQ(AppUninstallDetailView::ownerLine(record, AppLanguage::english), QString::fromUtf8(c.english));
        EXPECT_EQ(AppUninstallDetailView::ownerLine(record, AppLanguage::vietnamese), QString::fromUtf8(c.vietnamese));
    }
    // The arguments are the owner's user number, the viewer's and the owner's name. Equality is
    // decided first, so 0 seen by 0 is "you" while 0 seen by 1000 is the administrator. Any other
    // owner is given by name, or by number when the name is empty: 1002 becomes "1002".
    EXPECT_EQ(InstalledAppRecord::installerOf(1000, 1000, QStringLiteral("lan")), (Installer{Installer::Kind::you, {}}));
    EXPECT_EQ(InstalledAppRecord::installerOf(0, 1000, QStringLiteral("root")), (Installer{Installer::Kind::administrator, {}}));
    EXPECT_EQ(InstalledAppRecord::installerOf(0, 0, QStringLiteral("root")), (Installer{Installer::Kind::you, {}}));
    EXPECT_EQ(InstalledAppRecord::installerOf(1001, 1000, QStringLiteral("mai")), (Installer{Installer::Kind::otherAccount, QStringLiteral("mai")}));
    EXPECT_EQ(InstalledAppRecord::installerOf(1002, 1000, {}), (Installer{Installer::Kind::otherAccount, QStringLiteral("1002")}));
}

// A middle cut once made "14 thg 12" read "…4 thg 12", another day.
TEST(AppRowView, ANarrowRowShortensTheVersionAndKeepsTheDayWhole)
{
    Host host(AppLanguage::vietnamese);
    AppRowCalls calls;
    InstalledAppRecord mail = app(QStringLiteral("Thư"), 0);
    mail.version = QStringLiteral("1:153.9.0esr-1~deb12u1");
    mail.installedAt = day(2026, 12, 14);
    // The width of 250 is what forces the shortening; a wider row would show the whole line and
    // the test would check nothing.
    AppRowView* row = host.place(new AppRowView, {250, 60});
    row->setValues({mail, false, false, false, false, false}, calls.actions(), AppLanguage::vietnamese);
    QApplication::processEvents();
    // metaText() gives the line as meant, before any shortening, and already without the epoch
    // "1:". What is really drawn is read from the label below.
    EXPECT_EQ(row->metaText(), QStringLiteral("v153.9.0esr-1~deb12u1 · 14 thg 12, 2026"));
    const auto labels = row->findChildren<StyledLabel*>();
    // The label is found by its full text, since its visible text is the very thing that changes
    // with the width.
    const auto meta = std::find_if(labels.begin(), labels.end(), [&](StyledLabel* l) { return l->fullText() == row->metaText(); });
    ASSERT_NE(meta, labels.end());
    const QString shown = (*meta)->text();
    EXPECT_NE(shown, row->metaText()) << "the row is too narrow for the whole line";
    EXPECT_TRUE(shown.startsWith(QStringLiteral("v15"))) << shown.toStdString();
    // The ellipsis must sit directly before the separator, so the end of the version is given up
    // and the date survives with both its digits.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 · 14 thg 12, 2026"))) << shown.toStdString();
}

// The row's texts lie inside the button that takes its clicks; a shortened one still shows its
// whole text where the pointer rests, as the window hands the tooltip request to that button.
TEST(AppRowView, AShortenedTextShowsWholeUnderThePointer)
{
    Host host;
    AppRowCalls calls;
    InstalledAppRecord magick = app(QStringLiteral("ImageMagick (color depth=q16) display program"), 12 * MB);
    magick.version = QStringLiteral("8:6.9.11.60+dfsg-1.6+deb12u1");
    magick.installedAt = day(2026, 12, 15);
    AppRowView* row = host.place(new AppRowView, {250, 60});
    row->setValues({magick, false, false, false, false, false}, calls.actions(), AppLanguage::english);
    QApplication::processEvents();
    QWidget* window = row->window();
    int shortened = 0;
    for (StyledLabel* label : row->findChildren<StyledLabel*>()) {
        // A label that fits needs no tooltip, so only those whose visible text differs from the
        // full one are tried.
        if (label->text() == label->fullText())
            continue;
        ++shortened;
        SCOPED_TRACE(label->fullText().toStdString());
        const QPoint at = label->mapTo(window, label->rect().center());
        // childAt() finds the widget that would really get the event at that point. Sending the
        // request to the label itself would pass even if the button above it answered nothing.
        QWidget* under = window->childAt(at);
        ASSERT_NE(under, nullptr);
        QHelpEvent help(QEvent::ToolTip, under->mapFrom(window, at), window->mapToGlobal(at));
        QApplication::sendEvent(under, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), label->fullText());
        // The tooltip is shared by the whole program. Without hiding it, the one left from this
        // label could make the visibility check of the next label pass.
        QToolTip::hideText();
    }
    // The count guards the loop: if nothing were shortened, its checks would not run at all and
    // the test would pass empty.
    EXPECT_EQ(shortened, 2) << "the name and the version line are shortened here";
}

// Tab moves through each row's box and button; the user must see which holds the keyboard.
TEST(AppRowView, TheKeyboardsPartIsRingedAndReturnOpensTheRow)
{
    Host host;
    AppRowCalls calls;
    AppRowView* row = appRow(host, {app(QStringLiteral("Editor"), MB), false, false, false, false, false}, calls);
    // Key presses below go to the focused widget, and a widget has the focus only in an active
    // window.
    host.root->activateWindow();
    QApplication::processEvents();
    // Grabs the row afresh on each call and compares one pixel with the accent colour. The three
    // channel differences are added up and must stay below 90, which leaves room for blending at
    // the ring's edge.
    const auto accentAt = [&](QPoint at) {
        const QColor seen = row->grab().toImage().pixelColor(at);
        const QColor accent = ThemeSurface::accent();
        return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) + std::abs(seen.blue() - accent.blue()) < 90;
    };
    const QRect box = row->checkBox()->geometry();
    // The probes lie where the rings are drawn: three pixels left of the box for its ring, and the
    // outermost column at half height for the row's.
    const QPoint boxRing(box.left() - 3, box.center().y());
    const QPoint rowEdge(0, row->height() / 2);
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    };

    // The reason for the focus matters here: a focus that came by mouse must leave both rings off,
    // although the button does hold it.
    row->selectButton()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(row->selectButton()->hasFocus());
    EXPECT_FALSE(accentAt(boxRing)) << "a click needs no ring";
    EXPECT_FALSE(accentAt(rowEdge));

    // The box comes before the button in the tab order, so going back from the button lands on it,
    // and the Tab below returns.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(row->checkBox()->hasFocus());
    EXPECT_TRUE(accentAt(boxRing));
    EXPECT_FALSE(accentAt(rowEdge));

    press(Qt::Key_Tab);
    ASSERT_TRUE(row->selectButton()->hasFocus());
    EXPECT_FALSE(accentAt(boxRing));
    EXPECT_TRUE(accentAt(rowEdge));
    press(Qt::Key_Return);
    EXPECT_EQ(calls.selects, 1);
    // Space is tried after Return on the same button, so the count goes from 1 to 2 and shows that
    // each key opens the row once.
    press(Qt::Key_Space);
    EXPECT_EQ(calls.selects, 2);
}

TEST(AppRowView, ASystemAppIsLockedNeverQuitAndSaysSo)
{
    Host host;
    AppRowCalls calls;
    InstalledAppRecord system = app(QStringLiteral("Files"), 0);
    system.isProtected = true;
    // The application is given as running, so the missing Quit entry below comes from the
    // protection and not from there being nothing to quit.
    AppRowView* row = appRow(host, {system, false, false, true, false, false}, calls);
    EXPECT_TRUE(row->showsLock());
    // isVisibleTo() asks whether the box would be seen if the row were, so the result does not
    // depend on the window being on screen.
    EXPECT_FALSE(row->checkBox()->isVisibleTo(row));
    EXPECT_EQ(row->metaText(), QStringLiteral("System app"));
    EXPECT_EQ(row->sizeText(), QStringLiteral("0 KB"));
    EXPECT_EQ(row->menuTitles(), QStringList{QStringLiteral("Show in File Manager")}) << "never Quit App, even running";
    // The spoken name has to carry the lock and the running state in words, because someone who
    // listens to the row gets neither the symbol nor the badge.
    EXPECT_EQ(row->selectButton()->accessibleName(), QStringLiteral("Files, 0 KB, system app, locked, running"));

    row->setValues({system, false, false, true, false, false}, calls.actions(), AppLanguage::vietnamese);
    EXPECT_EQ(row->metaText(), QStringLiteral("Ứng dụng hệ thống"));
    EXPECT_EQ(row->selectButton()->accessibleName(), QStringLiteral("Files, 0 KB, ứng dụng hệ thống, đã khóa, đang chạy"));
}

TEST(AppRowView, ARowFoundByAnotherLauncherNamesIt)
{
    Host host;
    AppRowCalls calls;
    InstalledAppRecord xterm = app(QStringLiteral("XTerm"), 0);
    xterm.version = QStringLiteral("379-1");
    AppRowView* row = appRow(host, {xterm, false, false, false, false, false, QStringLiteral("UXTerm")}, calls);
    // The other launcher's name takes the place of the version, so it is clear why a search for
    // UXTerm brings up a row titled XTerm.
    EXPECT_EQ(row->metaText(), QStringLiteral("Includes UXTerm"));
    row->setValues({xterm, false, false, false, false, false, QStringLiteral("UXTerm")}, calls.actions(), AppLanguage::vietnamese);
    EXPECT_EQ(row->metaText(), QStringLiteral("Gồm cả UXTerm"));
    row->setValues({xterm, false, false, false, false, false}, calls.actions(), AppLanguage::english);
    EXPECT_EQ(row->metaText(), QStringLiteral("v379-1")) << "a reused row drops the launcher";
}

TEST(AppRowView, QuitIsOfferedOnlyWhileNothingBlocksIt)
{
    Host host;
    AppRowCalls calls;
    const InstalledAppRecord editor = app(QStringLiteral("Editor"), 120 * MB);
    AppRowView* row = appRow(host, {editor, false, false, true, false, false}, calls);
    EXPECT_EQ(row->menuTitles(), (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("Quit App")}));
    EXPECT_TRUE(row->showsRunningBadge());
    // Entries are triggered by their place in the menu, in the order checked above: 1 is Quit App
    // and 0 is Show in File Manager. The two counters show that neither calls the other's action.
    row->triggerMenuEntry(1);
    row->triggerMenuEntry(0);
    EXPECT_EQ(calls.quits, 1);
    EXPECT_EQ(calls.reveals, 1);

    // Quitting and cleaning both remove the Quit entry, but only cleaning locks the box: a choice
    // for the batch may still change while the program is closing, not while files are being
    // removed.
    row->setValues({editor, false, false, true, true, false}, calls.actions(), AppLanguage::english);
    EXPECT_EQ(row->menuTitles().size(), 1) << "while quitting";
    EXPECT_TRUE(row->checkBox()->isEnabled()) << "quitting leaves the box alone";
    row->setValues({editor, false, false, true, false, true}, calls.actions(), AppLanguage::english);
    EXPECT_EQ(row->menuTitles().size(), 1) << "while cleaning";
    EXPECT_FALSE(row->checkBox()->isEnabled());
}

TEST(AppRowView, TheBoxAndTheRowReportToTheList)
{
    Host host;
    AppRowCalls calls;
    AppRowView* row = appRow(host, {app(QStringLiteral("Editor"), MB), false, false, false, false, false}, calls);
    EXPECT_EQ(row->checkBox()->accessibleName(), QStringLiteral("Batch select Editor"));
    row->checkBox()->click();
    EXPECT_EQ(calls.toggles, std::vector<bool>{true});
    // The click produced a request for true, yet the box went back to its old state. It changes
    // only when the owner calls setValues() with a new selection, so the list and the store cannot
    // drift apart.
    EXPECT_FALSE(row->checkBox()->isChecked()) << "the box shows the store's answer, not the click";
    row->selectButton()->click();
    EXPECT_EQ(calls.selects, 1);
    EXPECT_FALSE(row->showsRunningBadge());
}

TEST(AppRowView, SelectionAndContrastChangeTheOutline)
{
    Host host;
    AppRowCalls calls;
    AppRowView* row = appRow(host, {app(QStringLiteral("Editor"), MB), true, false, false, false, false}, calls);
    EXPECT_EQ(row->fill(), ThemeSurface::rowSelected());
    EXPECT_EQ(row->strokeColour(), ThemeSurface::withOpacity(ThemeSurface::accent(), 0.35));
    EXPECT_EQ(row->strokeWidth(), 1.0);
    // The row is already placed when the flags change, so it has to follow the environment by
    // itself. With the stronger contrast the outline takes another colour and grows from 1.0 to
    // 1.5.
    host.environment->setAccessibility({false, true, true});
    EXPECT_EQ(row->strokeColour(), ThemeSurface::borderStrong());
    EXPECT_EQ(row->strokeWidth(), 1.5);
    row->setValues({app(QStringLiteral("Editor"), MB), false, false, false, false, false}, calls.actions(), AppLanguage::english);
    EXPECT_EQ(row->fill(), ThemeSurface::cardFill()) << "reduced transparency rests on the card colour";
    // An unselected row has a fully transparent outline, even with the contrast setting still on.
    EXPECT_EQ(row->strokeColour().alpha(), 0);
}

TEST(AppIconCache, OneLookupPerPathKeyUntilEmptied)
{
    int loads = 0;
    // The loader is shared by the whole program and counts its calls here. It refers to a local
    // variable, so it has to be taken out again before the test returns.
    AppIconCache::setLoader([&loads](const InstalledAppRecord&) {
        ++loads;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    });
    const InstalledAppRecord editor = app(QStringLiteral("Editor"), 0);
    const QPixmap first = AppIconCache::icon(editor);
    // Equal cache keys mean that two pixmaps share the same data, which is stricter than comparing
    // their pixels: a second icon with the same look would have another key.
    EXPECT_EQ(AppIconCache::icon(editor).cacheKey(), first.cacheKey()) << "the very same image";
    InstalledAppRecord twin = app(QStringLiteral("Editor copy"), 0);
    // The name differs but the path key is the same, so a cache that went by name would load a
    // second time here.
    twin.pathKey = editor.pathKey;
    EXPECT_EQ(AppIconCache::icon(twin).cacheKey(), first.cacheKey()) << "one entry per path key";
    EXPECT_EQ(loads, 1);
    // The loader's image is 16 by 16, and the cache hands out 64 by 64, so scaling is the cache's
    // work and a loader may return any size.
    EXPECT_EQ(first.size(), QSize(64, 64));
    AppIconCache::removeAll();
    (void)AppIconCache::icon(editor);
    EXPECT_EQ(loads, 2);
    AppIconCache::setLoader({});
}

// A row shows at once; an icon not made yet comes on a later turn of the event loop, made once
// for its path key, and only to a row that still shows that application (the list reuses rows).
TEST(AppIconCache, IconsNotMadeYetComeOnALaterTurnToTheRowsStillShowingThem)
{
    // Names are noted in the order of loading, which lets one list show both how often and in
    // which order icons are made.
    QStringList loaded;
    AppIconCache::setLoader([&loaded](const InstalledAppRecord& record) {
        loaded << record.displayName;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(record.displayName == QLatin1String("Viewer") ? Qt::blue : Qt::red);
        return image;
    });
    Host host;
    AppRowCalls calls;
    const InstalledAppRecord editor = app(QStringLiteral("Editor"), 0);
    AppRowView* row = host.place(new AppRowView);
    AppRowView* twin = host.place(new AppRowView);
    AppRowView* reused = host.place(new AppRowView);
    row->setValues({.app = editor}, calls.actions(), AppLanguage::english);
    twin->setValues({.app = editor}, calls.actions(), AppLanguage::english);
    reused->setValues({.app = app(QStringLiteral("Mailer"), 0)}, calls.actions(), AppLanguage::english);
    // The row is bound a second time before any turn of the event loop, so the request for the
    // Mailer is still waiting when the row already shows the Viewer.
    reused->setValues({.app = app(QStringLiteral("Viewer"), 0)}, calls.actions(), AppLanguage::english);
    EXPECT_TRUE(loaded.isEmpty()) << "nothing is made while the rows are bound";
    EXPECT_TRUE(row->iconPixmap().isNull());
    // The limit of 20 turns ends the loop if an icon never comes; the comparison below then fails
    // and the test does not hang.
    for (int turn = 0; turn < 20 && loaded.size() < 3; ++turn)
        QCoreApplication::processEvents();
    // One further turn lets the last icon reach its row in case it is handed over after the loader
    // has returned.
    QCoreApplication::processEvents();
    // Two rows asked for the Editor and one entry is listed. The Mailer is made although no row
    // shows it any more; a dropped row stops the delivery, not the making.
    EXPECT_EQ(loaded, (QStringList{"Editor", "Mailer", "Viewer"})) << "one making per path key";
    EXPECT_EQ(row->iconPixmap().cacheKey(), AppIconCache::madeIcon(editor)->cacheKey());
    EXPECT_EQ(twin->iconPixmap().cacheKey(), row->iconPixmap().cacheKey());
    // Pixel 32, 32 is the middle of the 64 by 64 icon. Blue is the Viewer's colour, and red would
    // mean that the late Mailer icon was put into the reused row.
    EXPECT_EQ(reused->iconPixmap().toImage().pixelColor(32, 32), QColor(Qt::blue)) << "the Viewer's, not the Mailer's";
    // Made once, an icon is shown when the row is bound.
    AppRowView* later = appRow(host, {.app = editor}, calls);
    // No turn of the event loop is run by the test after this row is bound, so the icon must have
    // come from the cache during the binding.
    EXPECT_EQ(later->iconPixmap().cacheKey(), row->iconPixmap().cacheKey());
    AppIconCache::setLoader({});
}

TEST(AppIconCache, TheEntrysIconFileOrTheGenericIcon)
{
    DesignTest::useInterfaceFont();
    FixtureHome home;
    QImage blue(48, 48, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(home.path() + QStringLiteral("/tool.png")));
    // Here the Icon key holds an absolute path, which is read as a file and not looked up in a
    // theme.
    home.fileWithContents(QStringLiteral("tool.desktop"), "[Desktop Entry]\nType=Application\nName=Tool\nIcon="
                                                              + (home.path() + QStringLiteral("/tool.png")).toStdString() + "\n");
    home.fileWithContents(QStringLiteral("bare.desktop"), "[Desktop Entry]\nType=Application\nName=Bare\n");
    home.fileWithContents(QStringLiteral("odd.desktop"), "[Desktop Entry]\nType=Application\nName=Odd\nIcon=../../etc/passwd\n");

    // loadFromDesktopEntry() is called directly, past the cache, so that an empty result can be
    // seen. The generic icon is put in its place only by icon(), as the last part shows.
    const QImage found = AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Tool"), 0, home.path()));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Bare"), 0, home.path())).isNull());
    EXPECT_TRUE(AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Odd"), 0, home.path())).isNull())
        << "a relative path is no icon name";
    // The cache is emptied before and after, so that neither an older entry answers here nor the
    // one for this temporary folder outlives the test.
    AppIconCache::removeAll();
    const QPixmap generic = AppIconCache::icon(app(QStringLiteral("Bare"), 0, home.path()));
    EXPECT_FALSE(generic.isNull());
    // The generic icon is one shared pixmap, so its key shows that the fallback was used and not a
    // copy of it.
    EXPECT_EQ(generic.cacheKey(), AppIconCache::genericIcon().cacheKey());
    AppIconCache::removeAll();
}

// An icon file that is a FIFO (or a link to one) is never opened: a writer waiting on it stays
// waiting, and the row shows no icon of it.
TEST(AppIconCache, AnIconThatIsAFifoIsNeverOpened)
{
    FixtureHome home;
    // The FIFO lies in the pixmaps folder and is reached by plain name through the data folders,
    // once directly and once through the link, so a check that looked at the link itself would
    // miss the second case.
    home.fifo(QStringLiteral("share/pixmaps/piped.png"));
    home.symlink(QStringLiteral("share/pixmaps/linked.png"), "piped.png");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // The variable belongs to the whole process, so its earlier value is kept and put back at the
    // end.
    qputenv("XDG_DATA_DIRS", home.url(QStringLiteral("share")).path().toLocal8Bit());
    for (const char* name : {"Piped", "Linked"}) {
        home.fileWithContents(QString::fromLatin1(name).toLower() + QStringLiteral(".desktop"),
                              std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nIcon=" + QString::fromLatin1(name).toLower().toStdString() + "\n");
        // Opening a FIFO for writing blocks until someone opens it for reading. That makes the
        // waiting writer a detector: it gets through only if the icon code opened the file, even
        // if it read nothing.
        WaitingFifoWriter writer(home.native(QStringLiteral("share/pixmaps/piped.png")));
        EXPECT_TRUE(AppIconCache::loadFromDesktopEntry(app(QString::fromLatin1(name), 0, home.path())).isNull()) << name;
        EXPECT_FALSE(writer.release()) << name << ": the icon's reader opened the FIFO";
    }
    qputenv("XDG_DATA_DIRS", dataDirs);
}

// The desktop's theme is not asked for an icon while something that is no regular file stands where
// its lookup would open one in a theme folder the user can write (the icon itself, or the theme's
// index): a writer waiting on that FIFO stays waiting, and the icon comes from hicolor in the data
// folders instead. A theme of regular files is asked as before.
TEST(AppIconCache, TheThemeIsNotAskedForAnIconWhoseLookupWouldOpenAFifo)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // The empty string is the case without a FIFO, in which the theme itself must answer. The
    // other two put the FIFO in place of the icon and then of the theme's index.
    for (const char* fifo : {"", "share/icons/Plain/64x64/apps/tool.png", "share/icons/Plain/index.theme"}) {
        FixtureHome home;
        // The index lists a single fixed folder of size 64, so a lookup in this theme has one
        // place to go.
        home.fileWithContents(QStringLiteral("share/icons/Plain/index.theme"),
                              "[Icon Theme]\nName=Plain\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n");
        home.folder(QStringLiteral("share/icons/Plain/64x64/apps"));
        home.folder(QStringLiteral("share/icons/hicolor/48x48/apps"));
        // The colour tells the source of the icon: red comes from the theme Plain, blue from
        // hicolor. Both files bear the same name, so the result alone shows which lookup was used.
        for (const auto& [relative, color] : {std::pair{"share/icons/Plain/64x64/apps/tool.png", Qt::red},
                                              std::pair{"share/icons/hicolor/48x48/apps/tool.png", Qt::blue}}) {
            QImage image(64, 64, QImage::Format_ARGB32);
            image.fill(color);
            ASSERT_TRUE(image.save(home.path() + QLatin1Char('/') + QLatin1String(relative), "PNG"));
        }
        home.fileWithContents(QStringLiteral("tool.desktop"), "[Desktop Entry]\nType=Application\nName=Tool\nIcon=tool\n");
        // The writer is optional because the case without a FIFO has nothing to wait on.
        std::optional<WaitingFifoWriter> writer;
        // A regular file already stands at that path, and a FIFO cannot be created over an
        // existing name, so the file goes first.
        if (*fifo) {
            ::unlink(home.native(QLatin1String(fifo)).c_str());
            writer.emplace(home.fifo(QLatin1String(fifo)).native());
        }
        qputenv("XDG_DATA_DIRS", home.url(QStringLiteral("share")).path().toLocal8Bit());
        // The search path and the theme's name are set after the files and the FIFO are in place,
        // so the theme is met in the state that this case wants to test.
        QIcon::setThemeSearchPaths({home.url(QStringLiteral("share/icons")).path()});
        QIcon::setThemeName(QStringLiteral("Plain"));

        const QImage found = AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Tool"), 0, home.path()));
        ASSERT_FALSE(found.isNull()) << fifo;
        // With a FIFO the answer must still be an icon, the blue one: leaving the theme out may
        // not end in no icon at all.
        EXPECT_EQ(found.pixelColor(10, 10), *fifo ? QColor(Qt::blue) : QColor(Qt::red)) << fifo;
        if (writer) {
            EXPECT_FALSE(writer->release()) << fifo << ": the theme lookup opened the FIFO";
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    qputenv("XDG_DATA_DIRS", dataDirs);
}

// xterm's icon draws its letters as text under a scaling transform, which the renderer sizes
// negatively: the icon comes out empty, and the warning the renderer prints for it is no news.
TEST(AppIconCache, AnIconWhoseTextTheRendererCannotSizeIsNoIconAndNoWarning)
{
    DesignTest::useInterfaceFont();
    FixtureHome home;
    home.fileWithContents(QStringLiteral("letters.svg"),
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">"
                          "<text x=\"2\" y=\"44\" transform=\"scale(1.0175137,0.9827878)\"><tspan x=\"2\" y=\"44\" "
                          "style=\"font-size:59.79689407px;line-height:1.25;fill:#ff5e00\">X</tspan></text></svg>\n");
    home.fileWithContents(QStringLiteral("letters.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Letters\nIcon="
                              + (home.path() + QStringLiteral("/letters.svg")).toStdString() + "\n");
    // The collector has to exist before the icon is loaded, as it can gather only messages that
    // are printed during its lifetime.
    const CollectedMessages warnings(QStringLiteral("setPixelSize"));
    const QImage found = AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Letters"), 0, home.path()));
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(QLatin1Char('\n')).toStdString();
    // Either outcome is accepted, an empty result or an icon that really paints something. What
    // must not come back is an image that is there but shows nothing, as the row would then have a
    // blank spot in place of the generic icon.
    EXPECT_TRUE(found.isNull() || !AppIconCache::paintsNothing(found));
}

// A list whose rows have just changed is painted before the first of their icons is made.
TEST(AppIconCache, TheRowsArePaintedBeforeTheirFirstIconIsMade)
{
    QStringList events;
    AppIconCache::setLoader([&events](const InstalledAppRecord&) {
        events << QStringLiteral("icon");
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    });
    Host host;
    AppRowCalls calls;
    AppRowView* row = host.place(new AppRowView);
    // The window is waited for before the filter is installed, so paints that belong to its first
    // appearance are not mistaken for the one that follows the new values.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.root.get(), TestPatience::processMilliseconds));
    // Writes paints into the same list as the loader's notes, which puts both kinds of event in
    // one order.
    struct PaintNotes : QObject {
        QStringList& notes;
        explicit PaintNotes(QStringList& into) : notes(into) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                notes << QStringLiteral("paint");
            // Returning false lets the event go on to the row; true would swallow it and the row
            // would not be painted.
            return false;
        }
    } notes(events);
    row->installEventFilter(&notes);
    row->setValues({.app = app(QStringLiteral("Editor"), 0)}, calls.actions(), AppLanguage::english);
    for (int turn = 0; turn < 20 && !events.contains(QStringLiteral("icon")); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(events.contains(QStringLiteral("icon")));
    // Only the first entry matters: "icon" in front would mean that the list had to wait for an
    // icon before it could show its names.
    EXPECT_EQ(events.first(), QStringLiteral("paint")) << events.join(QLatin1Char(' ')).toStdString();
    row->removeEventFilter(&notes);
    AppIconCache::setLoader({});
}

// An icon file is read as the format its suffix names, and one its suffix does not describe (none,
// or another format's) by its contents; an SVG is drawn at the icon's size either way.
TEST(AppIconCache, AnIconFileIsReadWhateverItsSuffixSays)
{
    DesignTest::useInterfaceFont();
    FixtureHome home;
    QImage blue(48, 48, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded into memory so that the same bytes can be written under any file name,
    // fitting or not.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && blue.save(&buffer, "PNG"));
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                            "<rect width=\"16\" height=\"16\" fill=\"#0000ff\"/></svg>\n";
    struct Case {
        const char* file;
        bool vector;
        int side; // a file named .svg is drawn at the icon's size, as an SVG is
    };
    const int icon = AppIconCache::side;
    // PNG bytes come back at their own 48 pixels, whether the suffix is png, PNG or missing. Under
    // the name raster.svg they are brought to the icon's size. SVG bytes are drawn at the icon's
    // size in all three cases, though the drawing itself is only 16 wide, and even when the file
    // is called drawing.png.
    const Case cases[] = {{"plain.png", false, 48}, {"upper.PNG", false, 48}, {"bare", false, 48},
                          {"raster.svg", false, icon}, {"drawn.svg", true, icon}, {"unnamed", true, icon},
                          {"drawing.png", true, icon}};
    for (const Case& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        home.fileWithContents(file, c.vector ? svg : png.toStdString());
        // The part before the first dot names the desktop entry, so drawing.png gets
        // drawing.desktop. These parts have to differ between the cases, or one entry would
        // replace another.
        const QString id = file.section(QLatin1Char('.'), 0, 0);
        home.fileWithContents(id + QStringLiteral(".desktop"), "[Desktop Entry]\nType=Application\nName=" + id.toStdString()
                                                                  + "\nIcon=" + (home.path() + QLatin1Char('/') + file).toStdString() + "\n");
        const QImage found = AppIconCache::loadFromDesktopEntry(app(id, 0, home.path()));
        ASSERT_FALSE(found.isNull()) << c.file;
        EXPECT_EQ(found.pixelColor(found.width() / 2, found.height() / 2), QColor(Qt::blue)) << c.file;
        // The size tells the two ways of reading apart: a drawing read at its own size would be 16
        // wide, not the icon's side.
        EXPECT_EQ(found.size(), QSize(c.side, c.side)) << c.file;
    }
}

TEST(AppIconCache, AnIconThatPaintsNothingIsNoIcon)
{
    DesignTest::useInterfaceFont();
    FixtureHome home;
    // The file is a valid SVG whose only shape is not displayed. It therefore loads without an
    // error, and only a look at the pixels can tell that it is empty.
    const std::string blank = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                              "<g style=\"display:none\"><rect width=\"48\" height=\"48\" fill=\"#000\"/></g></svg>\n";
    home.fileWithContents(QStringLiteral("blank.svg"), blank);
    home.fileWithContents(QStringLiteral("blank.desktop"), "[Desktop Entry]\nType=Application\nName=Blank\nIcon="
                                                               + (home.path() + QStringLiteral("/blank.svg")).toStdString() + "\n");
    // By name: a blank scalable icon gives way to a drawn one of a fixed size.
    const QString data = home.path() + QStringLiteral("/data");
    // Both icons carry the same name within one theme. The scalable one is blank, so the search
    // has to go on to the 48 pixel one after a hit that paints nothing.
    home.fileWithContents(QStringLiteral("data/icons/hicolor/scalable/apps/korvane-test-blank.svg"), blank);
    QImage drawn(48, 48, QImage::Format_ARGB32);
    drawn.fill(Qt::green);
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/icons/hicolor/48x48/apps")));
    ASSERT_TRUE(drawn.save(data + QStringLiteral("/icons/hicolor/48x48/apps/korvane-test-blank.png")));
    home.fileWithContents(QStringLiteral("named.desktop"), "[Desktop Entry]\nType=Application\nName=Named\nIcon=korvane-test-blank\n");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toUtf8());

    EXPECT_TRUE(AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Blank"), 0, home.path())).isNull());
    const QImage named = AppIconCache::loadFromDesktopEntry(app(QStringLiteral("Named"), 0, home.path()));
    // A variable that was not set must be removed again, since an empty value is not the same as
    // none. This is done before the assertion below, which would otherwise leave the test with the
    // variable still changed.
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
    ASSERT_FALSE(named.isNull());
    EXPECT_EQ(named.pixelColor(10, 10), QColor(Qt::green));

    // Here the transparent image comes from the loader, so it is icon() that must notice it and
    // turn to the generic one.
    AppIconCache::setLoader([](const InstalledAppRecord&) {
        QImage clear(16, 16, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        return clear;
    });
    EXPECT_EQ(AppIconCache::icon(app(QStringLiteral("Clear"), 0)).cacheKey(), AppIconCache::genericIcon().cacheKey());
    AppIconCache::setLoader({});
    // This format has no transparency, so even plain black counts as painted. A null image,
    // checked next, has no pixels at all and counts as nothing.
    QImage opaque(4, 4, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    EXPECT_FALSE(AppIconCache::paintsNothing(opaque));
    EXPECT_TRUE(AppIconCache::paintsNothing(QImage()));
    // A few stray pixels are nothing; a thin outline is an icon.
    QImage stray(64, 64, QImage::Format_ARGB32);
    stray.fill(Qt::transparent);
    // Six pixels out of 64 times 64, that is 4096, are about 0.15 percent of the area.
    for (int i = 0; i < 6; ++i)
        stray.setPixelColor(10 + i, 20, Qt::red);
    EXPECT_TRUE(AppIconCache::paintsNothing(stray));
    QImage outline(64, 64, QImage::Format_ARGB32);
    outline.fill(Qt::transparent);
    QPainter painter(&outline);
    painter.setPen(QPen(Qt::black, 2));
    // A circle 48 wide drawn with a pen of 2 covers roughly 3.14 times 48 times 2, about 300
    // pixels or 7 percent. The limit for "nothing" has to lie between this and the six stray
    // pixels above.
    painter.drawEllipse(QRectF(8, 8, 48, 48));
    // The painter has to be finished before the image is examined, so that everything drawn is in
    // it.
    painter.end();
    EXPECT_FALSE(AppIconCache::paintsNothing(outline));
}

TEST(AppLeftoverRowView, DisplayPathShowsTheHomeFolderAsTilde)
{
    const QString home = QStringLiteral("/home/ana");
    // The home folder must match as a whole path component. "/home/anabel" begins with the letters
    // of "/home/ana" but is another folder and stays as it is, while the home folder itself
    // becomes a bare tilde.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ana", "~"},
        {"/home/ana/.config/editor", "~/.config/editor"},
        {"/home/anabel/.config", "/home/anabel/.config"},
        {"/etc/xdg/autostart/editor.desktop", "/etc/xdg/autostart/editor.desktop"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(AppLeftoverRowView::displayPath(FileURL::fromPath(QString::fromLatin1(path)), home), QString::fromLatin1(shown));
    // The path spells the last letter as e followed by a combining accent, and the shown text has
    // the single composed letter, so the displayed form is normalized.
    EXPECT_EQ(AppLeftoverRowView::displayPath(FileURL::fromPath(QStringLiteral("/home/ana/Cafe\u0301")),
                                              QStringLiteral("/home/ana")),
              QStringLiteral("~/Caf\u00e9")) << "composed and decomposed forms match";
}

TEST(AppLeftoverRowView, ALockedItemIsShownButNeverToggled)
{
    Host host;
    std::vector<bool> toggles;
    AppLeftoverItem shared = leftover(QStringLiteral("/home/ana/.config/shared"), 0);
    // All three marks are set at once, and the row is also passed as selected below. The lock has
    // to win over each of them: one badge, no box and no selected colour.
    shared.isSharedLocked = true;
    shared.requiresAdmin = true;
    shared.safety = SafetyLevel::caution;
    auto* row = host.place(new AppLeftoverRowView(shared, true, false, [&](bool on) { toggles.push_back(on); }, {}));
    EXPECT_EQ(row->checkBox(), nullptr);
    EXPECT_EQ(row->badgeKinds(), QStringList{QStringLiteral("locked")}) << "no admin or caution badge";
    EXPECT_EQ(row->noteText(), QStringLiteral("Used by another app. It will be kept."));
    EXPECT_EQ(row->fill(), ThemeSurface::cardSubtleFill()) << "never the selected colour";
    // A click and the keyboard's way in are both tried, because a missing box alone would not stop
    // the row itself from answering.
    CategoryTestInput::click(row);
    row->activate();
    EXPECT_TRUE(toggles.empty());
    EXPECT_TRUE(row->menuTitles().isEmpty()) << "no reveal action given";

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("shared, 0 KB, locked, Used by another app. It will be kept."));
    EXPECT_TRUE(spoken->text(QAccessible::Value).isEmpty());
    EXPECT_FALSE(spoken->state().checkable);
    // A list of actions that is empty, together with the missing checkable state, keeps assistive
    // tools from offering a toggle that would do nothing.
    EXPECT_TRUE(spoken->actionInterface()->actionNames().isEmpty());
    // The row is not rebuilt here; it takes the new language from its environment.
    host.environment->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(row->noteText(), QStringLiteral("Đang được ứng dụng khác dùng, sẽ được giữ lại."));
}

TEST(AppLeftoverRowView, AClickAsksForTheOppositeUnlessDisabled)
{
    Host host;
    std::vector<bool> toggles;
    int reveals = 0;
    const AppLeftoverItem item = leftover(QStringLiteral("/home/ana/.cache/editor"), 2 * MB, SafetyLevel::caution,
                                          QStringLiteral("Named like the app; review before removing."));
    auto* row = host.place(new AppLeftoverRowView(item, false, false, [&](bool on) { toggles.push_back(on); }, [&] { ++reveals; }));
    EXPECT_EQ(row->badgeKinds(), QStringList{QStringLiteral("caution")});
    // A leave event gives a known start, as the pointer could happen to rest where the row
    // appears.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->revealButton()->isShown()) << "until the pointer is over the row";
    CategoryTestInput::hover(row, {5, 5});
    EXPECT_TRUE(row->revealButton()->isShown());
    EXPECT_EQ(row->fill(), ThemeSurface::rowHover());
    CategoryTestInput::click(row, {5, 5});
    row->checkBox()->click();
    // Both requests are true: the row was not selected and stays so until its owner answers, so
    // the second click asks for the same thing again and not for false.
    EXPECT_EQ(toggles, (std::vector<bool>{true, true}));
    row->revealButton()->click();
    EXPECT_EQ(reveals, 1);

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(row);
    // The selection is left out of the name and given as the value, so a change of state can be
    // spoken without reading the whole name again.
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("editor, 2 MB, Caution, Config"));
    EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("Not selected"));
    EXPECT_EQ(spoken->text(QAccessible::Description), *item.note);
    // Toggling through the accessibility interface is the third way in, and it has to end in the
    // same callback as the click and the box.
    spoken->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(toggles.size(), 3U);

    // The first argument selects the row and the second disables it. Both are on, so the checks
    // below can tell the look, which stays, from the input, which is refused.
    row->setState(true, true);
    CategoryTestInput::click(row, {5, 5});
    EXPECT_EQ(toggles.size(), 3U) << "a disabled row does nothing";
    EXPECT_EQ(row->fill(), ThemeSurface::rowSelected()) << "but keeps its selected look";
    EXPECT_FALSE(row->checkBox()->isEnabled());
    EXPECT_EQ(row->menuTitles(), QStringList{QStringLiteral("Show in File Manager")}) << "revealing still works";
}

TEST(AppLeftoverRowView, MatchLabelsAndPathLine)
{
    Host host(AppLanguage::vietnamese);
    // The item lies in the home folder of the running user, because pathText() is expected to
    // shorten that one to a tilde.
    AppLeftoverItem item = leftover(QDir::homePath() + QStringLiteral("/.var/app/org.example.Tool"), 0);
    item.matchKind = LeftoverMatchKind::containerMetadata;
    auto* row = host.place(new AppLeftoverRowView(item, false, false, {}, {}));
    EXPECT_EQ(row->pathText(), QStringLiteral("~/.var/app/org.example.Tool · Thư mục riêng của Flatpak hoặc snap"));
    EXPECT_EQ(AppLeftoverRowView::matchLabel(LeftoverMatchKind::containerMetadata, AppLanguage::english),
              QStringLiteral("Flatpak or snap sandbox"));
    EXPECT_EQ(AppLeftoverRowView::matchLabel(LeftoverMatchKind::exactAppName, AppLanguage::vietnamese), QStringLiteral("Khớp theo tên"));
    EXPECT_EQ(AppLeftoverRowView::matchLabel(LeftoverMatchKind::cliToolName, AppLanguage::english), QStringLiteral("Named after the package"));
    EXPECT_EQ(AppLeftoverRowView::matchLabel(LeftoverMatchKind::pkgReceipt, AppLanguage::english), QStringLiteral("Package settings"));
    EXPECT_EQ(AppLeftoverRowView::matchLabel(LeftoverMatchKind::pkgReceipt, AppLanguage::vietnamese), QStringLiteral("Cài đặt của gói"));
    EXPECT_TRUE(row->noteText().isEmpty()) << "no note, no note line";
    EXPECT_EQ(row->sizeText(), QStringLiteral("0 KB"));
}

// An orphan says what ties it to a gone application: a removed package, on the day the package
// history gives, an application Korvane uninstalled, on the day its note gives, or only that no
// installed copy was found; never that an app was removed without a record of it.
TEST(AppLeftoverRowView, OrphanRowsSayWhatTheRecordsShow)
{
    AppLeftoverItem removed = leftover(QDir::homePath() + QStringLiteral("/.config/geany"), 0);
    removed.matchKind = LeftoverMatchKind::removedPackage;
    // Each variant is a copy with one thing changed, so the pairs differ only in the date, and a
    // difference in the text can come from nothing else.
    AppLeftoverItem dated = removed;
    dated.removedOn = QDate(2026, 12, 3);
    AppLeftoverItem unrecorded = leftover(QDir::homePath() + QStringLiteral("/.config/Code"), 0, SafetyLevel::caution);
    unrecorded.matchKind = LeftoverMatchKind::orphanedBundleID;
    unrecorded.note = QString::fromLatin1(OrphanedLeftoverScanner::unrecordedNote);
    AppLeftoverItem uninstalled = leftover(QDir::homePath() + QStringLiteral("/.config/Prattle"), 0, SafetyLevel::caution);
    uninstalled.matchKind = LeftoverMatchKind::uninstalledApp;
    uninstalled.removedOn = QDate(2026, 12, 3);
    AppLeftoverItem undated = uninstalled;
    undated.removedOn.reset();
    // The cases refer to the items above without copying them, so the items have to live as long
    // as the table.
    const struct {
        const AppLeftoverItem& item;
        AppLanguage language;
        const char* path;
    } cases[] = {
        {removed, AppLanguage::english, "~/.config/geany · Left by a removed package"},
        {removed, AppLanguage::vietnamese, "~/.config/geany · Do gói đã gỡ để lại"},
        {dated, AppLanguage::english, "~/.config/geany · Left by a package removed on Dec 3, 2026"},
        {dated, AppLanguage::vietnamese, "~/.config/geany · Do gói đã gỡ ngày 3 thg 12, 2026 để lại"},
        {unrecorded, AppLanguage::english, "~/.config/Code · No installed copy found"},
        {unrecorded, AppLanguage::vietnamese, "~/.config/Code · Không tìm thấy bản đã cài"},
        {uninstalled, AppLanguage::english, "~/.config/Prattle · Left by an app you uninstalled on Dec 3, 2026"},
        {uninstalled, AppLanguage::vietnamese, "~/.config/Prattle · Do ứng dụng bạn gỡ ngày 3 thg 12, 2026 để lại"},
        {undated, AppLanguage::english, "~/.config/Prattle · Left by an app you uninstalled"},
    };
    for (const auto& c : cases) {
        Host host(c.language);
        auto* row = host.place(new AppLeftoverRowView(c.item, false, false, {}, {}));
        EXPECT_EQ(row->pathText(), QString::fromUtf8(c.path));
    }
    Host vietnamese(AppLanguage::vietnamese);
    auto* row = vietnamese.place(new AppLeftoverRowView(unrecorded, false, false, {}, {}));
    // The item holds the scanner's English note, while the row shows a Vietnamese one. The note is
    // therefore translated when it is shown, and its stored wording serves as the key.
    EXPECT_TRUE(row->noteText().startsWith(QStringLiteral("Không có ghi nhận nào"))) << row->noteText().toStdString();
    EXPECT_EQ(row->badgeKinds(), QStringList{QStringLiteral("caution")});
}

// A package's file in a shared /etc folder carries two badges and a long note: a narrow pane puts
// the badges below the size rather than cutting the row off; a wide one keeps them on its line.
TEST(AppLeftoverRowView, BadgesGoBelowTheSizeWhereTheyWouldCutTheRow)
{
    for (const AppLanguage language : AppLanguage::allCases()) {
        // The row is made as demanding as it gets here: caution and administrator badges, a long
        // note and a reveal action, with the texts of each language in turn.
        AppLeftoverItem item = leftover(QStringLiteral("/etc/X11/app-defaults/XTerm-color"), 12000, SafetyLevel::caution);
        item.requiresAdmin = true;
        item.matchKind = LeftoverMatchKind::pkgReceipt;
        item.note = QStringLiteral("Settings the package xterm installed. Purging the package removes them, with administrator approval.");
        for (const auto& [width, below] : {std::pair{340, true}, std::pair{900, false}}) {
            Host host(language);
            auto* row = host.place(new AppLeftoverRowView(item, false, false, {}, [] {}), {width, 200});
            // The place of the badges depends on the final width, so the layout has to be finished
            // before it is asked for.
            DesignTest::settle();
            // At 340 the badges must move below the size and at 900 they must not. Checking both
            // keeps a row that always puts them below from passing.
            EXPECT_EQ(row->showsBadgesBelow(), below) << width;
            // A row that needs more room than the pane gives would be wider than the pane, and its
            // right end would be cut off there.
            EXPECT_LE(row->width(), width);
            const auto cuts = TextFit::cutTexts(*row->window());
            EXPECT_TRUE(cuts.empty()) << language.rawValue().toStdString() << " at " << width << "\n" << TextFit::describe(cuts);
        }
    }
}

TEST(CLIToolRowView, SpeaksTheWholePackage)
{
    Host host;
    auto* row = host.place(new CLIToolRowView);
    // The tool is locked, with a reason, and linked as well, so the spoken text has to carry the
    // package manager, version, size, lock, reason and link in one go.
    const CLIToolRecord locked = tool(CLIToolManager::npm, QStringLiteral("corepack"), 0,
                                      QStringLiteral("Bundled with the package manager itself."), true);
    int selects = 0;
    row->setValues(locked, false, [&] { ++selects; }, AppLanguage::english);
    EXPECT_EQ(row->symbolName(), QStringLiteral("lock.fill"));
    EXPECT_EQ(row->tagTexts(), (QStringList{QStringLiteral("npm"), QStringLiteral("linked")}));
    EXPECT_EQ(row->accessibleName(),
              QStringLiteral("corepack, npm, version 1.2.3, 0 KB, locked, Bundled with the package manager itself., linked"));
    // Even a locked tool can be opened by a click. The lock concerns the removal, and the row only
    // passes the request on.
    row->click();
    EXPECT_EQ(selects, 1);
    EXPECT_FALSE(row->isChecked()) << "the list decides the selection";

    CLIToolRecord bare = tool(CLIToolManager::brew, QStringLiteral("jq"), 2 * MB);
    bare.version.clear();
    EXPECT_EQ(CLIToolRowView::accessibilityText(bare, AppLanguage::vietnamese), QStringLiteral("jq, Homebrew, phiên bản , 2 MB"));
}

TEST(CLIToolRowView, SelectedAndRestingLooks)
{
    Host host;
    auto* row = host.place(new CLIToolRowView);
    // The select callback is left empty, which is fine as long as the row is only looked at and
    // not clicked.
    row->setValues(tool(CLIToolManager::bun, QStringLiteral("x")), true, {}, AppLanguage::english);
    EXPECT_EQ(row->fill(), ThemeSurface::rowSelected());
    EXPECT_EQ(row->borderColour(), ThemeSurface::withOpacity(ThemeSurface::accent(), 0.35));
    // The outline follows the same rule as an application's row: a stronger colour at 1.5 for a
    // selected one, and none at all once the selection is gone.
    host.environment->setAccessibility({false, true, true});
    EXPECT_EQ(row->borderColour(), ThemeSurface::borderStrong());
    EXPECT_EQ(row->borderWidth(), 1.5);
    row->setValues(tool(CLIToolManager::bun, QStringLiteral("x")), false, {}, AppLanguage::english);
    EXPECT_EQ(row->fill(), ThemeSurface::cardFill());
    EXPECT_EQ(row->borderColour().alpha(), 0);
}
