/*
 * Shows the selected application with its files, what would be removed with it and its leftovers,
 * and offers to reveal, quit or uninstall it. The widgets are built once; refresh() then reads the
 * selection from the store and refills header, body and footer, or brings up the empty page. The
 * view removes nothing itself: uninstalling goes to the callback given at construction, quitting
 * and the choice about the program go to the store. Sizes come first from the listing and later
 * from the inspection and the removal plan, and each refresh takes the best figure there is. File
 * rows are reused between refreshes and find their file by index, so the rows and shownParts_ have
 * to stay in step.
 */
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PageScrollArea.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Uninstaller/AppComponentsSectionView.h"
#include "NimbraApp/Views/Uninstaller/AppIconCache.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <vector>
#include <sys/stat.h>

namespace {

using AppFont::TextStyle;

constexpr int headerIconSide = 52;


// One of the application's own files as a row: its file name over what it is, its reveal button
// and its size, on cardSubtleFill (rowHover while hovered) with the uninstaller's border. The
// reveal button and the row's context menu show the file in the file manager.
class BundleRow : public QWidget {
public:
    // The texts come later through setTexts() and may change, while onReveal stays the same for
    // the row's life. It is called without a test, so it must hold a function.
    BundleRow(std::function<void()> onReveal, QWidget* parent) : QWidget(parent), onReveal_(std::move(onReveal))
    {
        setAttribute(Qt::WA_Hover);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(8);
        auto* symbolFrame = new QWidget(this);
        symbolFrame->setFixedWidth(20);
        auto* symbolRow = new QHBoxLayout(symbolFrame);
        symbolRow->setContentsMargins(0, 0, 0, 0);
        symbolRow->addWidget(new SymbolView(QStringLiteral("app.dashed"), ThemeSurface::secondaryText(),
                                            AppFont::pixelSize(TextStyle::body), symbolFrame),
                             0, Qt::AlignCenter);
        line->addWidget(symbolFrame);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        name_ = new StyledLabel(TextStyle::body, QFont::Normal, ThemeSurface::primaryText(), this);
        // Cutting in the middle keeps both the beginning of a file name and its extension
        // readable.
        name_->setElideMode(Qt::ElideMiddle);
        caption_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), this);
        caption_->setElideMode(Qt::ElideRight);
        caption_->setKeepsWholeWords(true);
        names->addWidget(name_);
        names->addWidget(caption_);
        line->addLayout(names, 1);
        reveal_ = new UninstallerIconButton(QStringLiteral("folder"), UninstallerIconButton::Style::revealOnHover, this);
        // Matches hovered_, which starts as false; from then on setHovered() changes the two
        // together.
        reveal_->setShown(false);
        connect(reveal_, &QAbstractButton::clicked, this, [this] { onReveal_(); });
        line->addWidget(reveal_);
        size_ = new StyledLabel(TextStyle::body, QFont::Medium, ThemeSurface::primaryText(), this);
        line->addWidget(size_);
        setMinimumHeight(44);
    }

    // An empty size means there is no figure to show. It is left out of the accessible name, so
    // "notes" with the caption "Launcher" is read as "notes, Launcher" without a trailing comma.
    void setTexts(const QString& name, const QString& path, const QString& caption, const QString& size, const QString& reveal)
    {
        name_->setFullText(name);
        name_->setToolTip(path);
        caption_->setFullText(caption);
        caption_->setToolTip(caption);
        size_->setFullText(size);
        revealTitle_ = reveal;
        reveal_->setToolTip(reveal);
        reveal_->setAccessibleName(reveal);
        QStringList parts{name, caption};
        if (!size.isEmpty())
            parts << size;
        setAccessibleName(parts.join(QStringLiteral(", ")));
    }

    [[nodiscard]] QString nameText() const { return name_->fullText(); }
    [[nodiscard]] QString captionText() const { return caption_->fullText(); }
    [[nodiscard]] QString sizeText() const { return size_->fullText(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SurfaceShape shape = SurfaceShape::roundedRect(10);
        painter.fillPath(shape.path(rect()), hovered_ ? ThemeSurface::rowHover() : ThemeSurface::cardSubtleFill());
        const bool increased = UninstallerLook::increasedContrast(this);
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), UninstallerLook::borderColor(increased),
                                         UninstallerLook::borderWidth(increased));
    }
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }
    // Offers the reveal without hovering over its button, and under the same title that setTexts()
    // stored.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        connect(menu.addAction(revealTitle_), &QAction::triggered, this, [this] { onReveal_(); });
        menu.exec(event->globalPos());
    }

private:
    void setHovered(bool hovered)
    {
        hovered_ = hovered;
        reveal_->setShown(hovered);
        update();
    }

    std::function<void()> onReveal_;
    StyledLabel* name_ = nullptr;
    StyledLabel* caption_ = nullptr;
    UninstallerIconButton* reveal_ = nullptr;
    StyledLabel* size_ = nullptr;
    QString revealTitle_;
    bool hovered_ = false;
};

// What the "App Files" rows show: the application as one row (its desktop entry's name, its owner,
// its size) when its package manager removes it; each file of an application installed by hand
// with its own size (once the inspection measured it) and, for a file its removal plan keeps,
// why it stays; its desktop entry, then those of its other launchers, last.
struct BundlePart {
    // What the row reveals. It need not be the thing the row is named after: a package row points
    // to the application's launcher.
    FileURL url;
    QString caption;
    // Empty when there is no figure for this part, which is different from a figure of 0; the row
    // then shows no size.
    std::optional<std::int64_t> bytes;
    QString name{}; // what the row is called; empty: the file's name
};

// What a package of the application's files takes, as the sums of the detail count it: once apt
// told what goes, dpkg's record that its plan gives (its own package's, or the one of the packages
// that go with it of that name), else what its files take.
std::int64_t packageFigure(const AppOwnedItem& item, const InstalledAppRecord& app, const AppRemovalPlan* plan)
{
    // Without a plan, or with one that could not tell which packages go, the inspection's figure
    // is the one left to use.
    if (plan == nullptr || !plan->packagesProblem.isEmpty())
        return item.allocatedBytes;
    // The application's own package has a field of its own in the plan, so it is settled before
    // the list is searched.
    if (item.name == app.owner.name)
        return plan->removedBytes;
    // The item "libfoo:amd64" is cut to "libfoo" and matches a planned "libfoo". A planned
    // "libfoo:i386" contains a colon and must match in full, so the figure of another architecture
    // is not taken by mistake.
    for (const PlannedPackage& package : plan->packages) {
        // apt names a package of the system's own architecture without it; dpkg's list may not.
        if (package.name == item.name || (!package.name.contains(u':') && package.name == item.name.section(u':', 0, 0)))
            return package.bytes;
    }
    // A package that the plan does not name keeps the size of its files.
    return item.allocatedBytes;
}

// The packages of a Debian application's files, one row each, named after the package it sums:
// the application's own package with its origin, the others (the packages of a suite's launchers)
// as packages. Each reveals the application's launcher.
std::vector<BundlePart> packageRowsOf(const InstalledAppRecord& app, const std::vector<const AppOwnedItem*>& packages,
                                      const AppRemovalPlan* plan, AppLanguage language)
{
    std::vector<BundlePart> parts;
    const QString package = language.text(QStringLiteral("Debian package"), QStringLiteral("Gói Debian"));
    for (const AppOwnedItem* item : packages) {
        QString caption = package;
        // The record knows the origin of its owning package alone, so the other rows go without
        // one instead of borrowing it.
        if (item->name == app.owner.name && app.owner.origin && !app.owner.origin->isEmpty())
            caption += QStringLiteral(" · ") + *app.owner.origin;
        parts.push_back({app.bundleURL, caption, packageFigure(*item, app, plan), item->name});
    }
    return parts;
}

// Chooses between two forms: an application removed by its package manager is summed up by
// package, and one installed by hand is listed file by file. When inspected is false, the
// inspection may belong to another application and its figures must not be used. The order of the
// result is the order of the rows.
std::vector<BundlePart> bundlePartsOf(const InstalledAppRecord& app, const AppBundleInspection& inspection,
                                      bool inspected, const AppRemovalPlan* plan, AppLanguage language)
{
    const QString owner = AppUninstallDetailView::ownerLine(app, language);
    if (app.owner.removedByPackageManager()) {
        // Collects the items that have no URL, which stand for packages and not for single files.
        // The pointers refer into inspection and are used only during this call.
        std::vector<const AppOwnedItem*> packages;
        for (const AppOwnedItem& item : inspection.ownFiles) {
            if (!item.url)
                packages.push_back(&item);
        }
        // The packages were collected without asking whose inspection this is, so each use of them
        // below goes through this flag.
        const bool debian = inspected && app.owner.kind == AppInstallOwner::Kind::debianPackage;
        // Several packages hold its files (a suite's launchers' packages): each row sums one.
        if (debian && packages.size() > 1)
            return packageRowsOf(app, packages, plan, language);
        // A suite's metapackage holds none of its files: the package that does is named instead.
        if (debian && packages.size() == 1 && packages.front()->name != app.owner.name)
            return {{app.bundleURL,
                     language.text(QStringLiteral("Debian package "), QStringLiteral("Gói Debian ")) + packages.front()->name,
                     packageFigure(*packages.front(), app, plan)}};
        // The one package is the application's own: the usual owner line, but with the figure from
        // the inspection or the plan.
        if (debian && packages.size() == 1)
            return {{app.bundleURL, owner, packageFigure(*packages.front(), app, plan)}};
        // Reached for other package managers, before the inspection is in, and when it listed no
        // package. The listing's own figure is what remains.
        return {{app.bundleURL, owner, app.allocatedBytes}};
    }
    // Finds the inspection's item for a file. Null means either not inspected yet or not listed,
    // and the callers treat both alike: no size, and no word that the file stays. Items without a
    // URL cannot match, since an empty optional is unequal to any value.
    const auto measured = [&](const FileURL& url) -> const AppOwnedItem* {
        if (!inspected)
            return nullptr;
        for (const AppOwnedItem& item : inspection.ownFiles) {
            if (item.url == url)
                return &item;
        }
        return nullptr;
    };
    std::vector<BundlePart> parts;
    // The user's links to it on the search path (~/bin) go with it, and say what they are.
    const QString link = language.text(QStringLiteral("Your link to it"), QStringLiteral("Liên kết của bạn tới ứng dụng"));
    for (const FileURL& file : app.owner.files) {
        const AppOwnedItem* item = measured(file);
        const bool stays = item != nullptr && item->stays;
        // The type is compared as a whole with the POSIX file type of a symbolic link, so it must
        // hold the type bits without the permission bits.
        const auto found = app.foundIdentity(file);
        const bool isLink = found && found->type == S_IFLNK;
        // The caption is settled in steps, each overwriting the one before: owner or link, the
        // user's own program, the Windows prefix, and last the note that the file stays.
        QString caption = isLink ? link : owner;
        // The prefix test that follows compares with a slash added, so a neighbouring folder is
        // not taken in: for the prefix /home/u/.wine, the path /home/u/.wine-old/x does not begin
        // with /home/u/.wine/.
        if (app.usersOwnProgram && app.usersOwnProgram->file == file)
            caption = AppRemovalText::usersOwnProgramCaption(*app.usersOwnProgram, language);
        // A Windows program's folder and its shortcut lie in a prefix other programs share.
        if (app.winePrefix && file.path().startsWith(app.winePrefix->path() + u'/'))
            caption = file.lastComponent().endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)
                ? language.text(QStringLiteral("Windows shortcut"), QStringLiteral("Lối tắt Windows"))
                : AppRemovalText::wineFolderCaption(*app.winePrefix, language);
        // A file that stays says so in place of what it is, but keeps its measured size.
        parts.push_back({file, stays ? AppRemovalText::staysNote(language) : caption,
                         item != nullptr ? std::optional(item->allocatedBytes) : std::nullopt});
    }
    // A folder that also holds a package's files is the package's: shown, as staying, never offered.
    if (app.packagedFolder)
        parts.push_back({app.packagedFolder->folder, AppRemovalText::packagedFolderNote(app.packagedFolder->package, language),
                         std::nullopt});
    // A vendor's folder of several programs: what of it stays is shown, never offered.
    if (app.sharedFolder) {
        // These parts get no size, so that what stays is not read as space to be freed.
        for (auto& [url, note] : AppRemovalText::sharedFolderParts(*app.sharedFolder, language))
            parts.push_back({url, note, std::nullopt});
    }
    const QString launcher = language.text(QStringLiteral("Launcher"), QStringLiteral("Trình khởi chạy"));
    const AppOwnedItem* entry = measured(app.bundleURL);
    // When the record lists no files, the desktop entry stands for the whole application and takes
    // the owner line and the listing's figure. Otherwise it is just the launcher, and until it is
    // measured it shows no size, because the listing's figure is for the application and not for
    // this entry alone.
    parts.push_back({app.bundleURL, app.owner.files.empty() ? owner : launcher,
                     entry != nullptr ? std::optional(entry->allocatedBytes)
                                      : (app.owner.files.empty() ? std::optional(app.allocatedBytes) : std::nullopt)});
    // The other launchers of the same image go with it.
    for (const AppLauncher& other : app.otherLaunchers) {
        // Launchers other than the main one have no figure in the listing, so their size stays
        // blank until the inspection.
        const AppOwnedItem* item = measured(other.url);
        parts.push_back({other.url, launcher, item != nullptr ? std::optional(item->allocatedBytes) : std::nullopt});
    }
    return parts;
}

} // namespace

// The store is neither owned nor tested for null, so it must be valid for as long as the view is.
// refresh() fills widgets that build() creates, hence the order.
AppUninstallDetailView::AppUninstallDetailView(CleanerStore* store, std::function<void(const InstalledAppRecord&)> onUninstall,
                                               QWidget* parent)
    : QWidget(parent), store_(store), onUninstall_(std::move(onUninstall))
{
    build();
    refresh();
}

AppLanguage AppUninstallDetailView::language() const { return DesignEnvironment::of(this).language; }

// Returns a copy, so a caller's record stays the same even if the store's selection changes while
// the caller works with it.
std::optional<InstalledAppRecord> AppUninstallDetailView::app() const { return store_->uninstaller().selectedApp; }

// Both pages exist from the start and refresh() switches between them, so the widgets of the
// detail page can be read even while the empty page is in front.
void AppUninstallDetailView::build()
{
    stack_ = new QStackedLayout(this);
    empty_ = new EmptyContentView(QStringLiteral("square.grid.2x2"), this);
    stack_->addWidget(empty_);
    detail_ = UninstallerParts::paneColumn(buildHeader(this), buildBody(this), buildFooter(this), this);
    stack_->addWidget(detail_);
}

QWidget* AppUninstallDetailView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* titleBlock = new QWidget(header);
    auto* titleRow = new QHBoxLayout(titleBlock);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(12);
    icon_ = new QLabel(titleBlock);
    icon_->setFixedSize(headerIconSide, headerIconSide);
    icon_->setScaledContents(true);
    titleRow->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    name_ = new StyledLabel(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText(), titleBlock);
    name_->setElideMode(Qt::ElideRight);
    running_ = new CapsuleLabel(UninstallerLook::runningBadge(true), titleBlock);
    nameLine->addWidget(name_, 1);
    nameLine->addWidget(running_);
    texts->addLayout(nameLine);
    meta_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), titleBlock);
    meta_->setElideMode(Qt::ElideRight);
    meta_->setKeepsWholeWords(true);
    meta_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(meta_);
    titleRow->addLayout(texts, 1);
    // As an explicit minimum it lets the title block shrink to 120 pixels and elide its labels,
    // where their own widths would otherwise set the limit.
    titleBlock->setMinimumWidth(120);
    titleBlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* buttons = new QWidget(header);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    // The quit button exists twice, here and in the footer. refreshHeader() sets the state of
    // both.
    headerQuit_ = new GlassPillButton(QString(), buttons);
    reveal_ = new GlassPillButton(QString(), buttons);
    reveal_->setSymbol(QStringLiteral("folder"));
    buttonRow->addWidget(headerQuit_);
    buttonRow->addWidget(reveal_);
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(headerQuit_, &QAbstractButton::clicked, this, &AppUninstallDetailView::quit);
    connect(reveal_, &QAbstractButton::clicked, this, &AppUninstallDetailView::reveal);

    UninstallerParts::arrangeInFittingRow(header, titleBlock, buttons, QMargins(16, 16, 16, 16), 12);
    return header;
}

QWidget* AppUninstallDetailView::buildBody(QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    bundleTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), content);
    column->addWidget(bundleTitle_);

    // Starts empty and is filled by refreshBundleRows(). Nothing but BundleRow widgets may go into
    // this layout: its positions serve as row numbers, and its widgets are cast to BundleRow.
    bundleRows_ = new QWidget(content);
    auto* rows = new QVBoxLayout(bundleRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    column->addWidget(bundleRows_);
    // Shows the sentences about the application's program that refreshBundleRows() picks, and is
    // hidden when there are none.
    untoldProgram_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::cautionText(), content);
    untoldProgram_->setWrapping(true);
    untoldProgram_->setSizePolicy(UninstallerParts::wrappingPolicy());
    column->addWidget(untoldProgram_);

    also_ = new QWidget(content);
    auto* alsoColumn = new QVBoxLayout(also_);
    alsoColumn->setContentsMargins(0, 0, 0, 0);
    alsoColumn->setSpacing(3);
    alsoTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), also_);
    alsoLines_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::primaryText(), also_);
    alsoLines_->setWrapping(true);
    alsoLines_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alsoColumn->addWidget(alsoTitle_);
    alsoColumn->addWidget(alsoLines_);
    also_->setSizePolicy(UninstallerParts::wrappingPolicy());
    column->addWidget(also_);

    // One block for all that the removal plan has to say. The choice about the program and the
    // cautions sit inside it, so hiding the block hides them too.
    removedWith_ = new QWidget(content);
    auto* removedColumn = new QVBoxLayout(removedWith_);
    removedColumn->setContentsMargins(0, 0, 0, 0);
    removedColumn->setSpacing(3);
    removedWithTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), removedWith_);
    removedWithTitle_->setWrapping(true);
    removedWithLines_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::primaryText(), removedWith_);
    removedWithLines_->setWrapping(true);
    removedWithLines_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    removedColumn->addWidget(removedWithTitle_);
    removedColumn->addWidget(removedWithLines_);
    removedColumn->addWidget(buildProgramChoice(removedWith_));
    programStays_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::cautionText(), removedWith_);
    programStays_->setWrapping(true);
    programStays_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    removedColumn->addWidget(programStays_);
    removedWith_->setSizePolicy(UninstallerParts::wrappingPolicy());
    column->addWidget(removedWith_);

    components_ = new AppComponentsSectionView(store_, content);
    column->addWidget(components_);
    // Takes up the spare height, so that the sections stay together at the top of a tall pane.
    column->addStretch(1);
    scroll_ = pageScrollArea(content, parent);
    return scroll_;
}

// The title wraps beside the box rather than inside it: it names packages and paths of any length.
QWidget* AppUninstallDetailView::buildProgramChoice(QWidget* parent)
{
    programChoice_ = new QWidget(parent);
    auto* row = new QHBoxLayout(programChoice_);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    programCheck_ = new CategoryCheckBox(QString(), programChoice_);
    programTitle_ = new StyledLabel(TextStyle::caption, QFont::Medium, ThemeSurface::primaryText(), programChoice_);
    programTitle_->setWrapping(true);
    row->addWidget(programCheck_, 0, Qt::AlignTop);
    row->addWidget(programTitle_, 1);
    programChoice_->setSizePolicy(UninstallerParts::wrappingPolicy());
    // The box means "remove the program" while the store holds "keep it", so the two agree when
    // their values are opposite. Ticking the box while the program is kept makes both true, and
    // setProgramKept(false) follows. When they already agree nothing is sent, which stops a change
    // that merely mirrors the store from going back to it.
    connect(programCheck_, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked == store_->isProgramKept())
            store_->setProgramKept(!checked);
    });
    return programChoice_;
}

QWidget* AppUninstallDetailView::buildFooter(QWidget* parent)
{
    status_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::primaryText());
    status_->setElideMode(Qt::ElideRight);
    status_->setMinimumWidth(80);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    footerQuit_ = new GlassPillButton(QString(), buttons);
    uninstall_ = new PrimaryGlassButton(QString(), true, buttons);
    row->addWidget(footerQuit_);
    row->addWidget(uninstall_);
    connect(footerQuit_, &QAbstractButton::clicked, this, &AppUninstallDetailView::quit);
    connect(uninstall_, &QAbstractButton::clicked, this, [this] {
        // The selection is read at the moment of the click and not captured earlier, so the record
        // handed over is the one selected now. With no selection or no callback the click does
        // nothing.
        if (const auto app = this->app(); app && onUninstall_)
            onUninstall_(*app);
    });
    return UninstallerParts::footerBar(status_, buttons, parent);
}

// Fills the view anew from the store and may be called as often as needed. The empty page's texts
// are set even while it is hidden, so that they are in the right language when it comes up.
void AppUninstallDetailView::refresh()
{
    const AppLanguage language = this->language();
    empty_->setTexts(language.text(QStringLiteral("Select an app"), QStringLiteral("Chọn một ứng dụng")),
                     language.text(QStringLiteral("Choose an app to inspect its files and its leftovers in your home folder."),
                                   QStringLiteral("Chọn ứng dụng để kiểm tra tệp của ứng dụng và tệp còn sót trong thư mục nhà.")));
    const std::optional<InstalledAppRecord> app = this->app();
    stack_->setCurrentWidget(app ? detail_ : static_cast<QWidget*>(empty_));
    // The hidden detail page keeps the texts of the application shown before; showsEmptyState()
    // tells whether they still count.
    if (!app)
        return;
    const auto& state = store_->uninstaller();
    // Both states are read once and passed on, so that header and footer of one refresh cannot
    // disagree.
    const bool running = store_->isAppRunning(*app);
    const bool quitting = state.quittingAppKeys.contains(app->pathKey);
    refreshHeader(*app, running, quitting);
    refreshBody(*app);
    refreshFooter(*app, running, quitting);
}

void AppUninstallDetailView::setQuitTitle(GlassPillButton* button, bool quitting)
{
    const AppLanguage language = this->language();
    const QString quittingTitle = language.text(QStringLiteral("Quitting…"), QStringLiteral("Đang thoát…"));
    // Never narrower than while quitting, so the button keeps its place when the title changes.
    button->setText(quittingTitle);
    // sizeHint() follows the current text, so the width has to be taken between the two setText()
    // calls. Setting a minimum and not a fixed width still lets a longer title grow the button.
    const int widest = button->sizeHint().width();
    button->setText(quitting ? quittingTitle : language.text(QStringLiteral("Quit App"), QStringLiteral("Thoát ứng dụng")));
    button->setMinimumWidth(widest);
}

void AppUninstallDetailView::refreshHeader(const InstalledAppRecord& app, bool running, bool quitting)
{
    const AppLanguage language = this->language();
    // The header asks for the finished icon, unlike the list row, which can stay blank and take
    // its icon on a later turn.
    icon_->setPixmap(AppIconCache::icon(app));
    name_->setFullText(oneLineText(app.displayName));
    name_->setToolTip(app.displayName);
    running_->setText(language.text(QStringLiteral("Running"), QStringLiteral("Đang chạy")));
    running_->setVisible(running);
    const QString meta = metaLine(app, language);
    meta_->setFullText(meta);
    meta_->setToolTip(meta);
    // A protected application shows the running badge but is not offered for quitting.
    const bool offersQuit = running && !app.isProtected;
    // Header and footer buttons get the same state here, so neither can offer a quit that the
    // other withholds.
    for (GlassPillButton* quit : {headerQuit_, footerQuit_}) {
        quit->setVisible(offersQuit);
        setQuitTitle(quit, quitting);
        // Besides a quit already under way, a running cleanup blocks the button; it stays visible
        // in both cases.
        quit->setEnabled(!quitting && !store_->isCleaning());
    }
    reveal_->setText(AppRowView::revealTitle(language));
    reveal_->setToolTip(language.text(QStringLiteral("Reveal the app's entry in the file manager"),
                                      QStringLiteral("Mở vị trí mục ứng dụng trong trình quản lý tệp")));
}

void AppUninstallDetailView::refreshBody(const InstalledAppRecord& app)
{
    const AppLanguage language = this->language();
    bundleTitle_->setFullText(language.text(QStringLiteral("App Files"), QStringLiteral("Tệp ứng dụng")));
    refreshBundleRows(app);
    refreshRemovedWith(app);
    const QStringList also = AppRemovalText::alsoInstallsLines(app, language);
    // Title and lines share one widget, so hiding it leaves no heading over nothing.
    also_->setVisible(!also.isEmpty());
    alsoTitle_->setFullText(language.text(QStringLiteral("Also Installs"), QStringLiteral("Cũng cài đặt")));
    alsoLines_->setFullText(also.join(u'\n'));
    // A listing done again while the application is shown brings a new record of it (its packages
    // only it uses, named anew): the footprint sums that one.
    components_->setApp(app);
}

// Works out the parts and then fits the existing row widgets to them, adding or removing at the
// end instead of building the list anew. A row that the pointer is over therefore survives a
// refresh.
void AppUninstallDetailView::refreshBundleRows(const InstalledAppRecord& app)
{
    const AppLanguage language = this->language();
    const auto& state = store_->uninstaller();
    // The store holds the inspection of one application at a time. If its key is not this
    // application's, its figures must not be shown here, and the listing's are used.
    const bool inspected = state.leftoversOwnerID == app.pathKey;
    const auto& plan = store_->uninstallPlan();
    const std::vector<BundlePart> parts = bundlePartsOf(app, state.bundleInspection, inspected, plan ? &*plan : nullptr, language);
    // The listing's own figure of the application is shown once its sizes are in.
    const auto partSize = [&](const BundlePart& part) {
        // A part without a figure gives an empty text, which BundleRow leaves out of its
        // accessible name.
        if (!part.bytes)
            return QString();
        // A measured figure stands by itself, while the listing's figure is worded according to
        // how far the listing's sizes have come.
        return inspected ? UninstallerLook::sizeText(*part.bytes, language)
                         : UninstallerLook::appSizeText(*part.bytes, state.appSizes, language);
    };
    QLayout* rows = bundleRows_->layout();
    // Surplus rows are taken from the end, so the others keep the index their callback holds: with
    // five rows and three parts, rows 4 and 3 go. takeAt() merely detaches the item, and a layout
    // item does not own its widget, so both are deleted here. Deleting at once also keeps gone
    // rows out of bundleRowTexts(), which walks the children.
    while (rows->count() > int(parts.size())) {
        QLayoutItem* item = rows->takeAt(rows->count() - 1);
        delete item->widget();
        delete item;
    }
    while (rows->count() < int(parts.size())) {
        const int index = rows->count();
        // The callback captures the position and not the file, because the row is reused: row 2
        // reveals whatever shownParts_ holds at index 2 when it is clicked.
        rows->addWidget(new BundleRow([this, index] { revealPart(index); }, bundleRows_));
    }
    // The first of three sentences with something to say is shown: program not known, program
    // missing, or program of the user's own. The one about others being taken is independent of
    // these and is added behind, or stands alone.
    QString untold = AppRemovalText::untoldProgramSentence(app, language);
    if (untold.isEmpty())
        untold = AppRemovalText::missingProgramSentence(app, language);
    if (untold.isEmpty())
        untold = AppRemovalText::usersOwnProgramSentence(app, language);
    if (const QString others = AppRemovalText::othersTakenSentence(app, language); !others.isEmpty())
        untold = untold.isEmpty() ? others : untold + u' ' + others;
    untoldProgram_->setFullText(untold);
    untoldProgram_->setVisible(!untold.isEmpty());
    // Emptied and refilled in the same pass that sets the texts, so entry i is the file that row i
    // shows. revealPart() relies on this.
    shownParts_.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const BundlePart& part = parts[i];
        shownParts_.push_back(part.url);
        static_cast<BundleRow*>(rows->itemAt(int(i))->widget())
            ->setTexts(part.name.isEmpty() ? part.url.lastComponent() : part.name, part.url.path(), part.caption,
                       partSize(part),
                       AppRowView::revealTitle(language));
    }
}

// What apt's simulation named when the application was inspected: the packages that go with it, or
// why it could not tell.
void AppUninstallDetailView::refreshRemovedWith(const InstalledAppRecord& app)
{
    const auto& plan = store_->uninstallPlan();
    const AppLanguage language = this->language();
    // Worked out before the visibility, since these lines alone can be reason enough to show the
    // block.
    const QStringList systemStays = plan ? AppRemovalText::systemStaysLines(app, *plan, language) : QStringList();
    // The block appears when at least one of its parts has something to say. A new part needs its
    // own condition here, or it stays hidden when it is the only one. The test starts with the
    // plan, so past the return below the plan can be dereferenced.
    const bool shown = plan && (!plan->packages.empty() || !plan->packagesProblem.isEmpty() || plan->offersProgram()
                                || !plan->programStays.empty() || !plan->ownPackageApplications.empty() || !systemStays.isEmpty());
    removedWith_->setVisible(shown);
    if (!shown)
        return;
    programChoice_->setVisible(plan->offersProgram());
    if (plan->offersProgram()) {
        programTitle_->setFullText(AppRemovalText::removeProgramTitle(*plan, language));
        // Setting the box from code would emit toggled just as a click does. The blocker keeps
        // this refresh from being taken for the user's choice.
        const QSignalBlocker quiet(programCheck_);
        // Inverted, because the box asks whether to remove the program and the plan says whether
        // it is kept.
        programCheck_->setChecked(!plan->keepsProgram);
        programCheck_->setEnabled(!store_->isCleaning());
        programCheck_->setAccessibleName(programTitle_->fullText());
    }
    // Another application that goes with it, and a program that stays, are said in the caution's colour.
    const QStringList stays = AppRemovalText::goingApplicationsLines(app, *plan, language) + AppRemovalText::programStaysLines(*plan, language)
        + systemStays;
    // Three kinds of caution share this one label: other applications that go, a program that
    // stays, and parts of the system that stay. It is hidden when all three are empty.
    programStays_->setVisible(!stays.isEmpty());
    programStays_->setFullText(stays.join(u'\n'));
    // With no packages named there are two cases. Either the plan could tell and the lines are
    // hidden, leaving the title over the choice and the cautions, or it could not, and the lines
    // give the reason.
    if (plan->packages.empty()) {
        removedWithTitle_->setFullText(language.text(QStringLiteral("Removed With It"), QStringLiteral("Bị gỡ cùng")));
        const bool told = plan->packagesProblem.isEmpty();
        removedWithLines_->setVisible(!told);
        removedWithLines_->setFullText(told ? QString() : AppRemovalText::packagesProblemLine(*plan, language));
        return;
    }
    // An earlier refresh may have hidden the lines through the branch above, so they have to be
    // shown again.
    removedWithLines_->setVisible(true);
    removedWithTitle_->setFullText(AppRemovalText::packagesWithItTitle(*plan, language));
    QStringList lines = AppRemovalText::packageWithItLines(*plan, language);
    lines << AppRemovalText::packagesWithItNote(app, *plan, language);
    removedWithLines_->setFullText(lines.join(u'\n'));
}

void AppUninstallDetailView::revealPart(int index)
{
    // The host's reveal function may be unset; the click then does nothing. The index is checked
    // against the parts shown now, not those present when the row was made.
    if (index >= 0 && index < int(shownParts_.size()) && store_->host().revealInFinder)
        store_->host().revealInFinder(shownParts_[std::size_t(index)]);
}

QStringList AppUninstallDetailView::bundleRowTexts() const
{
    QStringList texts;
    // BundleRow declares no Q_OBJECT, so the search goes by QWidget's meta-object and would match
    // the labels and buttons inside the rows as well. Limiting it to direct children is what makes
    // the cast to BundleRow hold. Rows are added and removed at the end, so the children are in
    // row order.
    for (const BundleRow* row : bundleRows_->findChildren<BundleRow*>(QString(), Qt::FindDirectChildrenOnly))
        texts << QStringList{row->nameText(), row->captionText(), row->sizeText()}.join(QStringLiteral(" | "));
    return texts;
}

// Condenses the store's state into at most one status line and decides whether the uninstall
// button can be pressed. The footer's quit button is not touched here, since refreshHeader()
// handles both.
void AppUninstallDetailView::refreshFooter(const InstalledAppRecord& app, bool running, bool quitting)
{
    (void)quitting;
    const auto& state = store_->uninstaller();
    const bool ready = store_->isReadyToUninstall();
    // Failures are kept by application, so a failed quit of another one is not reported here.
    const auto failure = state.quitFailures.constFind(app.pathKey);
    const auto& plan = store_->uninstallPlan();
    // The plan is passed only when it rules the removal out, and null stands for every other case,
    // including that there is no plan yet.
    const auto status = footerStatus(app, running,
                                     failure != state.quitFailures.cend() ? std::optional(*failure) : std::nullopt, ready,
                                     store_->uninstallReclaimableBytes(), int(store_->selectedAdminLeftovers().size()), language(),
                                     plan && plan->cannotGo() ? &*plan : nullptr);
    // Without a status the label is hidden but keeps its old text, so statusText() asks for its
    // visibility before reading it.
    status_->setVisible(status.has_value());
    if (status) {
        status_->setFullText(status->text);
        status_->setToolTip(status->text);
        status_->setColour(status->colour);
    }
    uninstall_->setText(language().text(QStringLiteral("Uninstall…"), QStringLiteral("Gỡ cài đặt…")));
    // A running application has to be quit first, even when everything else is ready.
    uninstall_->setEnabled(ready && !running);
    // The note about sizes still being counted is given only for an application that can be
    // uninstalled at all.
    uninstall_->setToolTip(store_->canUninstall(app) ? UninstallerLook::sizesPendingNote(state.appSizes, language()) : QString());
    uninstall_->updateGeometry();
}

std::optional<QString> AppUninstallDetailView::statusText() const
{
    if (!status_->isVisibleTo(this))
        return std::nullopt;
    return status_->fullText();
}

QString AppUninstallDetailView::untoldProgramText() const
{
    // Asks about visibility inside the detail page, so the answer is the same whether or not the
    // window is on screen.
    return untoldProgram_->isVisibleTo(detail_) ? untoldProgram_->fullText() : QString();
}

bool AppUninstallDetailView::showsEmptyState() const { return stack_->currentWidget() == empty_; }
QString AppUninstallDetailView::nameText() const { return name_->fullText(); }
QString AppUninstallDetailView::metaText() const { return meta_->fullText(); }
QString AppUninstallDetailView::alsoInstallsText() const { return also_->isVisibleTo(detail_) ? alsoLines_->fullText() : QString(); }
QString AppUninstallDetailView::removedWithText() const
{
    if (!removedWith_->isVisibleTo(detail_))
        return {};
    QStringList parts{removedWithTitle_->fullText()};
    // Follows the order on screen and skips hidden labels. isVisibleTo() takes the widgets in
    // between into account, so the program's title is left out when the choice around it is
    // hidden, although the label itself was not.
    for (const StyledLabel* label : {removedWithLines_, programTitle_, programStays_}) {
        if (label->isVisibleTo(detail_))
            parts << label->fullText();
    }
    return parts.join(u'\n');
}

CategoryCheckBox* AppUninstallDetailView::programCheck() const
{
    // Null when the plan offers no choice about the program, so callers have to test the result.
    return programChoice_->isVisibleTo(detail_) ? programCheck_ : nullptr;
}
bool AppUninstallDetailView::showsRunningBadge() const { return running_->isVisibleTo(detail_); }

void AppUninstallDetailView::reveal()
{
    // Shows the application's main entry, whereas the rows reveal their own part through
    // revealPart().
    if (const auto app = this->app(); app && store_->host().revealInFinder)
        store_->host().revealInFinder(app->bundleURL);
}

void AppUninstallDetailView::quit()
{
    // Both quit buttons end up here. Whether quitting is on offer is settled by their visibility
    // and enabled state in refreshHeader(), so this asks only for a selection.
    if (const auto app = this->app())
        store_->quitRunningApp(*app);
}

bool AppUninstallDetailView::event(QEvent* event)
{
    // The language is read from the design environment and goes into nearly all the texts, so a
    // change calls for a complete refresh and not just a repaint.
    if (event->type() == DesignEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}
