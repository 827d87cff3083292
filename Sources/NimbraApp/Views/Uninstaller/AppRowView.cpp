/*
 * Shows one application of the uninstaller's list and turns clicks, keys and menu picks into the
 * callbacks that the list supplied. The child widgets are built once, and setValues() refills them
 * for whichever application the row is handed next. The row changes no selection itself: a click
 * goes out through actions_, and the answer comes back as new values. The summary, size and spoken
 * texts come from static functions that work on the values passed in. Background, border and
 * keyboard ring are painted by the row itself, which learns of its button's focus through an event
 * filter.
 */
#include "NimbraApp/Views/Uninstaller/AppRowView.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Uninstaller/AppIconCache.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int appIconSide = 30;

// Stacks the name and badge over the summary and hands the three labels back through the reference
// parameters, so that build() can keep them as members. They are children of the returned column
// and are deleted with it.
QWidget* makeTextColumn(StyledLabel*& name, CapsuleLabel*& running, StyledLabel*& meta, QWidget* parent)
{
    using AppFont::TextStyle;
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    name = new StyledLabel(TextStyle::subheadline, QFont::Medium, ThemeSurface::primaryText(), column);
    name->setElideMode(Qt::ElideRight);
    // The badge's words and visibility depend on the language and the application, so setValues()
    // supplies both.
    running = new CapsuleLabel(UninstallerLook::runningBadge(false), column);
    line->addWidget(name, 1);
    line->addWidget(running);
    stack->addLayout(line);
    meta = new StyledLabel(TextStyle::caption2, QFont::Normal, ThemeSurface::secondaryText(), column);
    meta->setElideMode(Qt::ElideRight);
    stack->addWidget(meta);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An explicit minimum lets the column shrink to 40 pixels and elide its labels; otherwise the
    // labels' own minimum widths would set the limit.
    column->setMinimumWidth(40);
    return column;
}

} // namespace

AppRowView::AppRowView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    build();
}

void AppRowView::build()
{
    using AppFont::TextStyle;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    // Created without a parent; adding it to the layout of lockFrame_ makes that frame its owner.
    lock_ = new SymbolView(QStringLiteral("lock.fill"), ThemeSurface::tertiaryText(), AppFont::pixelSize(TextStyle::caption2));
    // The frame carries the lock's tooltip and takes the checkbox's place: setValues() shows one
    // of the two, not both.
    lockFrame_ = new QWidget(this);
    lockFrame_->setFixedWidth(18);
    auto* lockRow = new QHBoxLayout(lockFrame_);
    lockRow->setContentsMargins(0, 0, 0, 0);
    lockRow->addWidget(lock_, 0, Qt::AlignCenter);
    check_ = new CategoryCheckBox(QString(), this);
    row->addWidget(lockFrame_);
    row->addWidget(check_);

    // What opens the application sits in the button's content. The checkbox and the lock stay
    // beside the button, so ticking the box does not also open the row.
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    icon_ = new QLabel(content);
    icon_->setFixedSize(appIconSide, appIconSide);
    icon_->setScaledContents(true);
    line->addWidget(icon_);
    line->addWidget(makeTextColumn(name_, running_, meta_, content), 1);
    line->addSpacing(4);
    size_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), content);
    line->addWidget(size_);
    select_ = new PlainButton(this);
    select_->setContent(content);
    select_->setFocusPolicy(Qt::StrongFocus);
    select_->setRingsKeyboardFocus(false); // the whole row is ringed
    row->addWidget(select_, 1);
    setMinimumHeight(minimumRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Focus and key events go to the button and not to this widget, so the row has to watch them
    // there to draw its ring and to open on Return.
    select_->installEventFilter(this);
    // clicked is emitted for a user's click but not for setChecked(), so neither the correction
    // below nor setValues() runs this handler again. Qt has already flipped the box by now: on an
    // unticked row checked is true, the box goes back to unticked, and onToggleBatch(true) asks
    // for the tick.
    connect(check_, &QCheckBox::clicked, this, [this](bool checked) {
        // The store decides; the box shows its answer when the list hands the row new values.
        check_->setChecked(values_.isBatchSelected);
        if (actions_.onToggleBatch)
            actions_.onToggleBatch(checked);
    });
    connect(select_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onSelect)
            actions_.onSelect();
    });
}

// May be called again at any time, also with another application. Every label, tooltip, tick and
// visibility is set on each call, to empty where need be, so that nothing of the previous
// application remains. Hover and focus ring are left alone, since they belong to the row and not
// to its application.
void AppRowView::setValues(Values values, Actions actions, AppLanguage language)
{
    values_ = std::move(values);
    actions_ = std::move(actions);
    language_ = language;
    // Refers to the stored copy, because the parameter has been moved from by this point.
    const InstalledAppRecord& app = values_.app;
    // Either reason swaps the checkbox for the lock, so the row cannot be ticked. The select
    // button stays enabled, and the application can still be opened in the detail pane.
    const bool locked = app.isProtected || values_.cannotGo;
    lockFrame_->setVisible(locked);
    // An unsettled package state comes before the other reasons. A protected application without
    // one gets no note, even when cannotGo is set too.
    lockFrame_->setToolTip(!app.unsettledPackageState.isEmpty() ? AppRemovalText::unsettledPackageLine(app, language)
                           : !app.isProtected && values_.cannotGo ? values_.cannotGoNote
                                                                  : QString());
    check_->setVisible(!locked);
    check_->setChecked(values_.isBatchSelected);
    check_->setEnabled(!values_.isCleaning);
    // The box was built with an empty text, so without this name a screen reader could not tell
    // which application it ticks.
    check_->setAccessibleName(language.text(QStringLiteral("Batch select "), QStringLiteral("Chọn hàng loạt ")) + app.displayName);
    // The row shows at once; an icon not made yet comes on a later turn, while the row still
    // shows this application.
    if (const auto made = AppIconCache::madeIcon(app)) {
        icon_->setPixmap(*made);
    } else {
        // A reused row would otherwise show the previous application's icon beside the new name
        // until the new icon arrives. The callback holds a copy of the key: if the row has moved
        // on from application A to B when A's icon comes, the keys differ and the pixmap is
        // dropped.
        icon_->setPixmap(QPixmap());
        AppIconCache::makeLater(app, this, [this, key = app.pathKey](const QPixmap& pixmap) {
            if (values_.app.pathKey == key)
                icon_->setPixmap(pixmap);
        });
    }
    name_->setFullText(oneLineText(app.displayName));
    name_->setToolTip(app.displayName);
    running_->setText(language.text(QStringLiteral("Running"), QStringLiteral("Đang chạy")));
    running_->setVisible(values_.isRunning);
    const QString meta = metaLine(values_, language);
    meta_->setFullText(meta);
    // The install day after the version is never shortened: a cut date reads as another day.
    const qsizetype lastPiece = meta.lastIndexOf(QStringLiteral(" \u00B7 "));
    // For a summary such as "2.1 · 3 May 2024" the last separator is at index 3, so " · 3 May
    // 2024" is kept and only "2.1" may be shortened. Without a separator the index is -1 and no
    // ending is kept.
    meta_->setKeptEnding(lastPiece > 0 ? meta.mid(lastPiece) : QString());
    meta_->setToolTip(meta);
    // The plan's figure wins over the record's estimate as soon as there is one. accessibleLabel()
    // chooses in the same way, so a change here is needed there too, or the spoken size would
    // differ from the shown one.
    size_->setFullText(UninstallerLook::appSizeText(values_.plannedBytes.value_or(app.bytesWithExclusivePackages()), values_.sizes, language));
    // The tooltip has to match the figure beside it. The breakdown is computed from the record and
    // not from the plan, so it is given only while the estimate is shown.
    size_->setToolTip(values_.sizes != AppSizesState::measured ? UninstallerLook::sizesPendingNote(values_.sizes, language)
                      : values_.plannedBytes                 ? plannedNote(language)
                                                             : sizeParts(app, language));
    select_->setAccessibleName(accessibleLabel(values_, language));
    // setChecked() has no effect on a button that is not checkable, so this comes first.
    select_->setCheckable(true);
    select_->setChecked(values_.isSelected);
    // Fill and border are derived from values_ while painting, so a changed selection needs a
    // repaint of the row itself.
    update();
}

// The first case that applies decides the line: the launcher found by the search, an unsettled
// package, protection, a missing program, and last the ordinary summary. A protected application
// found by another launcher therefore names that launcher and not "System app".
QString AppRowView::metaLine(const Values& values, AppLanguage language)
{
    if (values.foundLauncher)
        return language.text(QStringLiteral("Includes %1"), QStringLiteral("Gồm cả %1")).arg(*values.foundLauncher);
    if (!values.app.unsettledPackageState.isEmpty())
        return AppRemovalText::unsettledPackageNote(language);
    if (values.app.isProtected)
        return language.text(QStringLiteral("System app"), QStringLiteral("Ứng dụng hệ thống"));
    // A launcher left without its program says so in place of its version: its row is all that
    // remains of it.
    const QString missing = AppRemovalText::missingProgramNote(values.app, language);
    if (missing.isEmpty())
        return AppUninstallDetailView::rowMetaLine(values.app, language);
    // Works on a copy, so the caller's record keeps its version. Without an install day
    // rowMetaLine() is not called at all, which leaves no separator dangling after the note.
    InstalledAppRecord undated = values.app;
    undated.version.clear();
    return values.app.installedAt ? missing + QStringLiteral(" \u00B7 ") + AppUninstallDetailView::rowMetaLine(undated, language)
                                  : missing;
}

// Breaks the record's estimate into the application's own bytes, packages only it uses, and
// packages of other applications. With 200 KB of its own, a 40 KB package holding its program and
// two further packages of 30 MB and 20 MB, ownBytes becomes 240 KB, packageBytes 50 MB and count
// 2.
QString AppRowView::sizeParts(const InstalledAppRecord& app, AppLanguage language)
{
    if (app.exclusivePackages.empty())
        return {};
    // The package holding its program goes by default: it is the app's, as its detail counts it.
    std::int64_t ownBytes = app.allocatedBytes;
    std::int64_t packageBytes = 0;
    qsizetype count = 0;
    for (const ExclusivePackage& package : app.exclusivePackages) {
        // A package that other applications belong to is kept out of both sums; its bytes are told
        // in the closing sentence instead.
        if (!package.applications.empty())
            continue;
        const bool program = app.holdsProgram(package);
        (program ? ownBytes : packageBytes) += package.bytes;
        count += program ? 0 : 1;
    }
    const QString own = UninstallerLook::sizeText(ownBytes, language);
    QString parts = language.text(QStringLiteral("The app %1"), QStringLiteral("Ứng dụng %1")).arg(own);
    // When no package is left to count, the middle part is dropped and does not read as zero
    // packages.
    if (count > 0) {
        const QString packages = UninstallerLook::sizeText(packageBytes, language);
        parts += language.text(QStringLiteral(" + %1 in %2 %3 only it uses")
                                   .arg(packages, QString::number(count), count == 1 ? QStringLiteral("package") : QStringLiteral("packages")),
                               QStringLiteral(" + %1 ở %2 gói chỉ ứng dụng này dùng").arg(packages, QString::number(count)));
    }
    const auto others = app.otherApplications();
    if (others.empty())
        return parts;
    QStringList names;
    for (const ExclusivePackage::Application& other : others)
        names << other.displayName;
    const QString theirs = UninstallerLook::sizeText(app.otherApplicationsPackageBytes(), language);
    // The two-argument arg() fills both places in one pass, so an application name that itself
    // contains "%2" is inserted as it stands. Two chained calls would replace it with the size.
    return parts + language.text(QStringLiteral(". Packages of %1 (%2) can go with it."),
                                 QStringLiteral(". Gói của %1 (%2) có thể bị gỡ theo."))
                       .arg(names.join(QStringLiteral(", ")), theirs);
}

QString AppRowView::plannedNote(AppLanguage language)
{
    return language.text(QStringLiteral("What uninstalling it with the packages only it uses frees, as the package manager counts it"),
                         QStringLiteral("Dung lượng giải phóng khi gỡ ứng dụng cùng các gói chỉ nó dùng, theo trình quản lý gói"));
}

// Puts into words what the row otherwise tells by its lock, badge and tooltips. Size and parts
// follow the same choices as in setValues().
QString AppRowView::accessibleLabel(const Values& values, AppLanguage language)
{
    QString label = values.app.displayName + QStringLiteral(", ")
        + UninstallerLook::appSizeText(values.plannedBytes.value_or(values.app.bytesWithExclusivePackages()), values.sizes, language);
    const QString parts = values.sizes != AppSizesState::measured ? QString()
                        : values.plannedBytes                     ? plannedNote(language)
                                                                  : sizeParts(values.app, language);
    if (!parts.isEmpty())
        label += QStringLiteral(" (") + parts + u')';
    // At most one reason for the lock is spoken, an unsettled package before protection and
    // protection before cannotGo. The note is put in lower case because it continues a sentence.
    if (!values.app.unsettledPackageState.isEmpty())
        label += QStringLiteral(", ") + AppRemovalText::unsettledPackageNote(language).toLower() + language.text(QStringLiteral(", locked"), QStringLiteral(", đã khóa"));
    else if (values.app.isProtected)
        label += language.text(QStringLiteral(", system app, locked"), QStringLiteral(", ứng dụng hệ thống, đã khóa"));
    else if (values.cannotGo)
        label += language.text(QStringLiteral(", can't be uninstalled, locked"), QStringLiteral(", không thể gỡ, đã khóa"));
    if (values.isRunning)
        label += language.text(QStringLiteral(", running"), QStringLiteral(", đang chạy"));
    return label;
}

QString AppRowView::revealTitle(AppLanguage language)
{
    return language.text(QStringLiteral("Show in File Manager"), QStringLiteral("Hiển thị trong trình quản lý tệp"));
}

// An entry is known by its position: triggerMenuEntry() takes index 0 as reveal and other indexes
// as quit. Adding or reordering entries means changing both methods.
QStringList AppRowView::menuTitles() const
{
    QStringList titles{revealTitle(language_)};
    if (values_.isRunning && !values_.app.isProtected && !values_.isQuitting && !values_.isCleaning)
        titles << language_.text(QStringLiteral("Quit App"), QStringLiteral("Thoát ứng dụng"));
    return titles;
}

void AppRowView::triggerMenuEntry(int index)
{
    // The titles are worked out again when the entry is picked. If a cleanup began while the menu
    // was open, the list is down to one title, index 1 is out of range and nothing is quit.
    const std::function<void()>& action = index == 0 ? actions_.onReveal : actions_.onQuit;
    if (index < menuTitles().size() && action)
        action();
}

void AppRowView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const QStringList titles = menuTitles();
    for (int index = 0; index < titles.size(); ++index)
        connect(menu.addAction(titles[index]), &QAction::triggered, this, [this, index] { triggerMenuEntry(index); });
    // exec() runs an event loop of its own, so the row can receive new values before it returns.
    // The entries therefore carry just an index and look up the action when triggered.
    menu.exec(event->globalPos());
}

QString AppRowView::metaText() const { return meta_->fullText(); }
QPixmap AppRowView::iconPixmap() const
{
    return icon_->pixmap();
}

QString AppRowView::sizeText() const { return size_->fullText(); }
// isVisibleTo() tells whether the badge would show if the row did, so the answer does not depend
// on the row being on screen.
bool AppRowView::showsRunningBadge() const { return running_->isVisibleTo(this); }
bool AppRowView::showsLock() const { return lock_->isVisibleTo(this); }

QString AppRowView::lockNote() const { return lockFrame_->toolTip(); }

// Selection outranks hover, and hover outranks the resting fill. At rest the row lets the
// background through, unless reduced transparency is asked for.
QColor AppRowView::fill() const
{
    if (values_.isSelected)
        return ThemeSurface::rowSelected();
    if (hovered_)
        return ThemeSurface::rowHover();
    if (DesignEnvironment::of(this).accessibility.reduceTransparency)
        return ThemeSurface::cardFill();
    return Qt::transparent;
}

// A fully transparent colour stands for no border; paintEvent() tests the alpha and skips the
// stroke.
QColor AppRowView::strokeColour() const
{
    if (!values_.isSelected)
        return Qt::transparent;
    return UninstallerLook::increasedContrast(this) ? ThemeSurface::borderStrong()
                                                    : ThemeSurface::withOpacity(ThemeSurface::accent(), 0.35);
}

qreal AppRowView::strokeWidth() const
{
    return values_.isSelected && UninstallerLook::increasedContrast(this) ? 1.5 : 1.0;
}

void AppRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(10);
    painter.fillPath(shape.path(rect()), fill());
    if (strokeColour().alpha() > 0)
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), strokeColour(), strokeWidth());
    // Drawn last, so that the ring lies over the border of a selected row.
    if (selectRinged_)
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), ThemeSurface::accent(), 1.5);
}

bool AppRowView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The button also takes focus from a mouse click, so the reason decides whether a ring is
        // drawn.
        selectRinged_ = FocusRing::isKeyboardReason(static_cast<QFocusEvent*>(event)->reason());
        update();
        break;
    }
    case QEvent::FocusOut:
        selectRinged_ = false;
        update();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() takes the same path as the mouse, through the clicked signal to onSelect.
            // Returning true ends the key's handling here; Space needs no case, because Qt's
            // buttons handle it themselves.
            select_->click();
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void AppRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void AppRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

// Colours are looked up at paint time, so a repaint is enough after a change of the design
// environment. The texts wait for setValues(), which brings the language.
bool AppRowView::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
