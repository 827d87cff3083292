/*
 * Shows what was found of an installed app: its footprint, metadata chips, notes, and leftovers
 * grouped into sections with selectable rows. The fixed widgets are made once by build, and
 * refresh then fills them from the store and the app given to setApp. Section widgets are the
 * exception: they are made again when the leftover ids or the language change, while selection and
 * running state are applied to existing rows. Clicks go to the store or its host, and the view
 * shows their effect at the next refresh.
 */
#include "NimbraApp/Views/Uninstaller/AppComponentsSectionView.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/RoundedBox.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLoadingView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"
#include "NimbraApp/Views/Uninstaller/WrappingRowLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using AppFont::TextStyle;

} // namespace

// Only builds the widgets; their texts stay empty until setApp or an environment change calls
// refresh. The store is used without a null check, so it must be given and must outlive the view.
AppComponentsSectionView::AppComponentsSectionView(CleanerStore* store, QWidget* parent) : QWidget(parent), store_(store)
{
    build();
}

// Read from the environment on every call and not kept, so each refresh sees the current language.
AppLanguage AppComponentsSectionView::language() const { return DesignEnvironment::of(this).language; }

// Makes the fixed parts in the order they appear from top to bottom. Sections and chips start as
// empty containers that the refresh methods fill.
void AppComponentsSectionView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* banner = new RoundedBox(10, QMargins(12, 12, 12, 12), 0, this);
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setSpacing(12);
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(2);
    footprintTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), banner);
    footprintSubtitle_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), banner);
    footprintSubtitle_->setWrapping(true);
    bannerTexts->addWidget(footprintTitle_);
    bannerTexts->addWidget(footprintSubtitle_);
    bannerRow->addLayout(bannerTexts, 1);
    footprintAdmin_ = new StatusBadge(StatusBadge::Kind::admin, std::nullopt, false, banner);
    bannerRow->addWidget(footprintAdmin_);
    footprintTotal_ = new StyledLabel(TextStyle::title3, QFont::DemiBold, ThemeSurface::primaryText(), banner);
    bannerRow->addWidget(footprintTotal_);
    banner->column()->addLayout(bannerRow);
    // refreshBanner finds the box by this name, as no member holds it. The two strings must stay
    // the same.
    banner->setObjectName(QStringLiteral("footprint"));
    column->addWidget(banner);

    chips_ = new QWidget(this);
    new WrappingRowLayout(6, 6, chips_);
    chips_->setSizePolicy(UninstallerParts::wrappingPolicy());
    column->addWidget(chips_);

    auto* note = new CalloutBox(ThemeSurface::accent(), 0.08, this);
    auto* noteContent = new QWidget;
    auto* noteRow = new QHBoxLayout(noteContent);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(8);
    noteRow->addWidget(new SymbolView(QStringLiteral("wrench.and.screwdriver"), ThemeSurface::accent(),
                                      AppFont::pixelSize(TextStyle::body), noteContent));
    uninstallerText_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::primaryText(), noteContent);
    // Cutting in the middle keeps both the lead-in and the end of the file name readable. The
    // tooltip set in refreshNotes has the full path.
    uninstallerText_->setElideMode(Qt::ElideMiddle);
    noteRow->addWidget(uninstallerText_, 1);
    uninstallerReveal_ = new GlassPillButton(QString(), noteContent);
    noteRow->addWidget(uninstallerReveal_);
    note->setContent(noteContent);
    uninstallerNote_ = note;
    column->addWidget(note);
    // The address is read at the click, not captured here, because the store may hold another
    // inspection by then. Both the address and the host's callback may be absent, and the click
    // then does nothing.
    connect(uninstallerReveal_, &QAbstractButton::clicked, this, [this] {
        const auto& url = store_->uninstaller().bundleInspection.embeddedUninstallerURL;
        if (url && store_->host().revealInFinder)
            store_->host().revealInFinder(*url);
    });

    header_ = new QWidget(this);
    headerTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), header_);
    headerButtons_ = new QWidget(header_);
    auto* buttons = new QHBoxLayout(headerButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    selectSafe_ = new GlassPillButton(QString(), headerButtons_);
    selectAll_ = new GlassPillButton(QString(), headerButtons_);
    buttons->addWidget(selectSafe_);
    buttons->addWidget(selectAll_);
    // Keeps the pair of buttons at its own size, so spare width in the header does not stretch it.
    headerButtons_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UninstallerParts::arrangeInFittingRow(header_, headerTitle_, headerButtons_, QMargins(), 8);
    column->addWidget(header_);
    connect(selectSafe_, &QAbstractButton::clicked, this, [this] { store_->selectSafeLeftovers(); });
    // Works as a switch: if all unlocked leftovers are selected it clears them, otherwise it
    // selects them. refreshHeader picks the label with the same test, so the words and the action
    // agree.
    connect(selectAll_, &QAbstractButton::clicked, this,
            [this] { store_->setAllLeftoversSelected(!store_->allUnlockedLeftoversSelected()); });

    // The loading view, the sections and the empty text sit next to each other in the column, and
    // refreshSections shows one of them at a time.
    loading_ = new UninstallerLoadingView(this);
    column->addWidget(loading_);
    sections_ = new QWidget(this);
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(12);
    column->addWidget(sections_);
    empty_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText(), this);
    empty_->setWrapping(true);
    column->addWidget(empty_);

    auto* receipt = new RoundedBox(8, QMargins(8, 8, 8, 8), 3, this);
    receiptTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), receipt);
    receiptTitle_->setWrapping(true);
    receiptIDs_ = new StyledLabel(TextStyle::caption2, QFont::Normal, ThemeSurface::secondaryText(), receipt);
    // Works on a copy of the label's font to keep its size. The style hint lets Qt choose another
    // fixed-width font if no family of that name is found.
    QFont mono = receiptIDs_->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    receiptIDs_->setFont(mono);
    receiptIDs_->setWrapping(true);
    receiptIDs_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    receipt->column()->addWidget(receiptTitle_);
    receipt->column()->addWidget(receiptIDs_);
    // refreshNotes casts this member back to RoundedBox to colour it, so it must keep pointing at
    // one.
    receiptCard_ = receipt;
    column->addWidget(receipt);

    warnings_ = new WarningsDisclosure({}, this);
    column->addWidget(warnings_);
    setSizePolicy(UninstallerParts::wrappingPolicy());
}

// The record supplies the app's own figures, while leftovers, inspection and plan come from the
// store. Both must describe the same app for the banner to add up.
void AppComponentsSectionView::setApp(const InstalledAppRecord& app)
{
    app_ = app;
    refresh();
}

void AppComponentsSectionView::refresh()
{
    refreshBanner();
    refreshChips();
    refreshNotes();
    refreshHeader();
    refreshSections();
    // Wrapped texts and hidden parts change the height needed, so the parent layout must ask
    // again.
    updateGeometry();
}

void AppComponentsSectionView::refreshBanner()
{
    // The local variable hides the method of the same name, so the call needs this->.
    const AppLanguage language = this->language();
    // The figure is the list's: the application with the packages only it uses. What else was found
    // of it is said beside it, as the user's to tick below.
    const std::vector<AppLeftoverItem> others = otherComponents(store_->uninstaller().leftovers);
    std::int64_t otherBytes = 0;
    for (const AppLeftoverItem& item : others)
        otherBytes += item.allocatedBytes;
    // Once apt told what goes with the application, the figure is its: the application with the
    // packages apt removes with it, and those only it uses that apt does not take anyway.
    const auto& plan = store_->uninstallPlan();
    // The plan counts only for an app owned by a Debian package and only if it reports no package
    // problem. Otherwise the figures come from the app's record.
    const bool planned = plan && app_.owner.kind == AppInstallOwner::Kind::debianPackage && plan->packagesProblem.isEmpty();
    const std::vector<ExclusivePackage> exclusive = planned ? plan->onlyItsOwn(app_.exclusivePackages) : app_.exclusivePackages;
    int packages = 0;
    std::int64_t packageBytes = 0;
    // With a usable plan the app's share already includes what the plan removes with it. The loop
    // below then adds only the packages left over by onlyItsOwn.
    std::int64_t appBytes = planned ? plan->removedBytes + plan->packageBytes() : app_.allocatedBytes;
    for (const ExclusivePackage& package : exclusive) {
        // Packages that hold applications are left out of the total and out of the package count.
        if (!package.applications.empty())
            continue;
        // Until apt is asked, the package holding its program counts as the app's, as it goes by default.
        if (!planned && app_.holdsProgram(package)) {
            // Example without a plan: an app of 100 MB, a package of 20 MB holding its program and
            // another of 30 MB give 120 MB for the app, one package of 30 MB, and a total of 150
            // MB.
            appBytes += package.bytes;
            continue;
        }
        ++packages;
        packageBytes += package.bytes;
    }
    footprintTitle_->setFullText(language.text(QStringLiteral("Total App Footprint"), QStringLiteral("Tổng dung lượng ứng dụng")));
    footprintSubtitle_->setFullText(footprintSubtitle({appBytes, packages, packageBytes, int(others.size()), otherBytes}, language));
    // The total leaves out otherBytes, which the subtitle only mentions, so it does not change as
    // leftovers are ticked.
    footprintTotal_->setFullText(UninstallerLook::appSizeText(appBytes + packageBytes, store_->uninstaller().appSizes, language));
    // The badge follows the selection: it shows while at least one selected leftover is among
    // those needing an administrator, not merely when one was found.
    footprintAdmin_->setVisible(!store_->selectedAdminLeftovers().empty());
    const bool increased = UninstallerLook::increasedContrast(this);
    // Colours and border width depend on the contrast setting, so they are set on each refresh and
    // not once in build.
    auto* banner = findChild<RoundedBox*>(QStringLiteral("footprint"));
    banner->setColours(ThemeSurface::cardSubtleFill(), UninstallerLook::borderColor(increased), UninstallerLook::borderWidth(increased));
}

void AppComponentsSectionView::refreshChips()
{
    const std::vector<MetadataLabel> labels = metadataLabels(store_->uninstaller().bundleInspection, language());
    QLayout* row = chips_->layout();
    // takeAt only detaches the layout item, so the chip and the item are each deleted here.
    // Deleting at once, not later, also keeps chipTitles from finding old chips among the
    // children.
    while (QLayoutItem* old = row->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const bool increased = UninstallerLook::increasedContrast(this);
    for (const MetadataLabel& label : labels) {
        auto* chip = new CapsuleLabel(UninstallerLook::metadataChip(label.symbol, increased), chips_);
        chip->setText(label.title);
        chip->setToolTip(label.help);
        row->addWidget(chip);
    }
    // Hiding the empty container also removes the column spacing it would take.
    chips_->setVisible(!labels.empty());
}

// Reads the live chips, not the store, so it gives what the last refreshChips made.
QStringList AppComponentsSectionView::chipTitles() const
{
    QStringList titles;
    for (const auto* chip : chips_->findChildren<CapsuleLabel*>())
        titles << chip->text();
    return titles;
}

void AppComponentsSectionView::refreshNotes()
{
    const AppLanguage language = this->language();
    const AppBundleInspection& inspection = store_->uninstaller().bundleInspection;
    uninstallerNote_->setVisible(inspection.embeddedUninstallerURL.has_value());
    // Without an address the old text stays in the label, which does not matter as the note around
    // it is hidden.
    if (inspection.embeddedUninstallerURL) {
        const QString text = language.text(QStringLiteral("Vendor uninstaller found: "), QStringLiteral("Tìm thấy trình gỡ của hãng: "))
            + inspection.embeddedUninstallerURL->lastComponent();
        uninstallerText_->setFullText(text);
        uninstallerText_->setToolTip(inspection.embeddedUninstallerURL->path());
    }
    uninstallerReveal_->setText(language.text(QStringLiteral("Reveal"), QStringLiteral("Mở")));
    // The card lists the same package records as the chip's tooltip, but as text the user can
    // select and copy.
    receiptCard_->setVisible(!inspection.pkgReceiptIDs.isEmpty());
    receiptTitle_->setFullText(language.text(QStringLiteral("Matched Package Records (dpkg)"), QStringLiteral("Hồ sơ gói khớp (dpkg)")));
    receiptIDs_->setFullText(inspection.pkgReceiptIDs.join(QStringLiteral(", ")));
    const bool increased = UninstallerLook::increasedContrast(this);
    static_cast<RoundedBox*>(receiptCard_)->setColours(ThemeSurface::cardSubtleFill(), UninstallerLook::borderColor(increased), 1);
    warnings_->setWarnings(store_->uninstaller().leftoverWarnings);
}

void AppComponentsSectionView::refreshHeader()
{
    const AppLanguage language = this->language();
    const auto& leftovers = store_->uninstaller().leftovers;
    QString title = language.text(QStringLiteral("Components & Leftovers"), QStringLiteral("Thành phần & tệp còn sót"));
    // The count covers every leftover, locked ones too, while the buttons need at least one
    // unlocked. Five locked leftovers give "Components & Leftovers (5)" with no buttons.
    if (!leftovers.empty())
        title += QStringLiteral(" (") + QString::number(leftovers.size()) + QLatin1Char(')');
    headerTitle_->setFullText(title);
    headerButtons_->setVisible(store_->unlockedLeftoversCount() >= 1);
    selectSafe_->setText(language.text(QStringLiteral("Select Safe"), QStringLiteral("Chọn mức An toàn")));
    selectAll_->setText(store_->allUnlockedLeftoversSelected()
                            ? language.text(QStringLiteral("Deselect All"), QStringLiteral("Bỏ chọn hết"))
                            : language.text(QStringLiteral("Select All"), QStringLiteral("Chọn tất cả")));
    // The selection must not change during a cleaning run, so both buttons are off until it ends.
    selectSafe_->setEnabled(!store_->isCleaning());
    selectAll_->setEnabled(!store_->isCleaning());
    selectSafe_->updateGeometry();
    selectAll_->updateGeometry();
    // A new title or button text changes the widths the row was arranged for, so its layout must
    // drop what it worked out before.
    header_->layout()->invalidate();
}

QString AppComponentsSectionView::headerTitleText() const { return headerTitle_->fullText(); }

// Order matters here: visibility and texts first, then new rows if needed, and only then the state
// of rows and group buttons, so that freshly made ones get it too.
void AppComponentsSectionView::refreshSections()
{
    const auto& state = store_->uninstaller();
    const AppLanguage language = this->language();
    // If something holds the package manager, the line says what is being waited for in place of
    // the usual inspection text.
    loading_->setText(state.packageManagerHolder
                          ? AppRemovalText::waitingForPackageManagerLine(*state.packageManagerHolder, language)
                          : language.text(QStringLiteral("Inspecting the app's files, home folder, package records and system folders…"),
                                          QStringLiteral("Đang quét tệp ứng dụng, thư mục nhà, hồ sơ gói và thư mục hệ thống…")));
    // The three conditions exclude each other and cover every case: loading hides the other two,
    // and after it the sections or the empty text show, depending on whether there are leftovers.
    loading_->setVisible(state.isLoadingLeftovers);
    sections_->setVisible(!state.isLoadingLeftovers && !state.leftovers.empty());
    empty_->setVisible(!state.isLoadingLeftovers && state.leftovers.empty());
    // When the app's program is not told, only its launcher is removed, so the sentence must not
    // promise that the app itself goes.
    empty_->setFullText(app_.programUntold
                            ? language.text(QStringLiteral("No external components or leftover files found. Only the launcher "
                                                           "will be removed."),
                                            QStringLiteral("Không tìm thấy thành phần ngoài hay tệp còn sót. Chỉ xóa trình "
                                                           "khởi chạy."))
                            : language.text(QStringLiteral("No external components or leftover files found. Only the app "
                                                           "itself will be removed."),
                                            QStringLiteral("Không tìm thấy thành phần ngoài hay tệp còn sót. Chỉ xóa ứng dụng.")));
    // Rows are made again only when the leftovers or the language change; a selection or a run
    // changes the made rows in place.
    QString key = language.rawValue();
    // Ids are added in list order, so an added, removed or moved leftover changes the key. An
    // empty list leaves just the language, and the rebuild then clears the old sections.
    for (const AppLeftoverItem& item : state.leftovers)
        key += item.id.toString();
    if (key != sectionsKey_) {
        sectionsKey_ = key;
        rebuildSections();
    }
    // Rows are made with their flags off, so this pass is what shows the selection on new rows as
    // well as old ones.
    for (AppLeftoverRowView* row : rows())
        row->setState(state.selectedLeftoverIDs.contains(row->item().id), store_->isCleaning());
    // Runs after a possible rebuild, which replaces the buttons these groups point at.
    refreshPackageGroup(AppComponentCategory::exclusivePackages, packageGroup_);
    refreshPackageGroup(AppComponentCategory::otherApplications, otherAppsGroup_);
}

void AppComponentsSectionView::addPackageGroupParts(const Section& section, QWidget* box, QHBoxLayout* header,
                                                    QVBoxLayout* column)
{
    const AppComponentCategory category = section.category;
    // Every category but exclusivePackages lands in the other group, so makeSection must call this
    // only for the two package categories.
    PackageGroup& group = category == AppComponentCategory::exclusivePackages ? packageGroup_ : otherAppsGroup_;
    group.button = new GlassPillButton(QString(), box);
    group.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Inserts before the last item, the size label, and so after the stretch. With symbol, title,
    // count, stretch and size the header has 5 items and the button goes in at index 4. The size
    // label must already be there.
    header->insertWidget(header->count() - 1, group.button);
    // The category is captured by value because the section exists only during the rebuild, while
    // the button is used long after. The selection is asked for at the click, so each press
    // reverses the current state.
    connect(group.button, &QAbstractButton::clicked, this,
            [this, category] { store_->setLeftoverGroupSelected(category, !store_->isLeftoverGroupSelected(category)); });
    group.note = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), box);
    group.note->setWrapping(true);
    // This text is set only here. A new language still reaches it, as the language is part of the
    // key that starts a rebuild.
    group.note->setFullText(category == AppComponentCategory::exclusivePackages
                                ? CoreMessageLocalizer::translateNote(AppLeftoverItem::exclusivePackageNote, language())
                                : AppRemovalText::otherApplicationsNote(section.items, language()));
    column->addWidget(group.note);
}

void AppComponentsSectionView::refreshPackageGroup(AppComponentCategory category, const PackageGroup& group)
{
    // The button is null when the leftovers have no section of this category.
    if (group.button == nullptr)
        return;
    const AppLanguage language = this->language();
    // Uses the same test as the click handler, so the label names what a press will do.
    group.button->setText(store_->isLeftoverGroupSelected(category)
                              ? language.text(QStringLiteral("Deselect All"), QStringLiteral("Bỏ chọn hết"))
                              : language.text(QStringLiteral("Select All"), QStringLiteral("Chọn tất cả")));
    group.button->setEnabled(!store_->isCleaning());
    group.button->updateGeometry();
}

void AppComponentsSectionView::rebuildSections()
{
    // Deleting a section's box also deletes its rows, buttons and labels, so pointers taken from
    // rows() earlier are no longer valid.
    while (QLayoutItem* old = sectionsLayout_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // The groups still point at widgets just deleted. They must be cleared before the loop, as a
    // category without a section is not set again and refreshPackageGroup would use the old
    // button.
    packageGroup_ = {};
    otherAppsGroup_ = {};
    for (const Section& section : groupedSections(store_->uninstaller().leftovers))
        sectionsLayout_->addWidget(makeSection(section));
}

// Makes a header line, then for package categories a group button and a note, then one row per
// item. The new box is returned for rebuildSections to place.
QWidget* AppComponentsSectionView::makeSection(const Section& section)
{
    const AppLanguage language = this->language();
    auto* box = new QWidget(sections_);
    box->setObjectName(QStringLiteral("section-") + rawValue(section.category));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(symbol(section.category), ThemeSurface::secondaryText(), AppFont::pixelSize(TextStyle::caption), box));
    auto* title = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::primaryText(), box);
    // The local label named title hides the static method, so the call is qualified with the class
    // name.
    title->setFullText(AppComponentsSectionView::title(section.category, language));
    // sectionTitles collects the labels by this name.
    title->setObjectName(QStringLiteral("sectionTitle"));
    header->addWidget(title);
    auto* count = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), box);
    count->setFullText(QStringLiteral("(") + QString::number(section.items.size()) + QLatin1Char(')'));
    header->addWidget(count);
    // One item that needs an administrator is enough to mark the whole section.
    const bool admin = std::any_of(section.items.begin(), section.items.end(), [](const auto& item) { return item.requiresAdmin; });
    if (admin)
        header->addWidget(new StatusBadge(StatusBadge::Kind::admin, std::nullopt, false, box));
    // Everything added after the stretch moves to the far end: the size and, in package sections,
    // the group button.
    header->addStretch(1);
    auto* bytes = new StyledLabel(TextStyle::caption, QFont::Medium, ThemeSurface::secondaryText(), box);
    bytes->setFullText(UninstallerLook::sizeText(section.bytes, language));
    header->addWidget(bytes);
    column->addLayout(header);
    // Called only once the header is complete, because the button's place is counted from the
    // header's last item.
    if (section.category == AppComponentCategory::exclusivePackages || section.category == AppComponentCategory::otherApplications)
        addPackageGroupParts(section, box, header, column);
    for (const AppLeftoverItem& item : section.items) {
        // A package is its package manager's record, nothing to look at in the file manager.
        std::function<void()> reveal;
        if (!item.isExclusivePackage()) {
            // The item is captured by value, as the section it comes from is gone once the rebuild
            // ends. For packages the function stays empty, and the row is given no action.
            reveal = [this, item] {
                if (store_->host().revealInFinder)
                    store_->host().revealInFinder(item.url);
            };
        }
        // Both flags start as false; refreshSections calls setState on every row right after the
        // rebuild.
        column->addWidget(new AppLeftoverRowView(
            item, false, false, [this, item](bool on) { store_->setLeftoverSelected(item, on); }, std::move(reveal), box));
    }
    return box;
}

// isVisibleTo asks whether the widget would show if this view did, so the answer holds even while
// the view itself is hidden.
bool AppComponentsSectionView::isLoadingShown() const { return loading_->isVisibleTo(this); }
QString AppComponentsSectionView::loadingText() const { return loading_->text(); }

// Gives an empty string while the label is hidden, though the label has a text at all times after
// a refresh.
QString AppComponentsSectionView::emptyText() const { return empty_->isVisibleTo(this) ? empty_->fullText() : QString(); }

QStringList AppComponentsSectionView::sectionTitles() const
{
    QStringList titles;
    for (const auto* label : sections_->findChildren<StyledLabel*>(QStringLiteral("sectionTitle")))
        titles << label->fullText();
    return titles;
}

// Gathers the rows from the widget tree, so no separate list has to be kept in step with rebuilds.
// The sections own the rows, and callers must not keep the pointers past the next rebuild.
std::vector<AppLeftoverRowView*> AppComponentsSectionView::rows() const
{
    const QList<AppLeftoverRowView*> found = sections_->findChildren<AppLeftoverRowView*>();
    return {found.begin(), found.end()};
}

QString AppComponentsSectionView::footprintTitleText() const { return footprintTitle_->fullText(); }
QString AppComponentsSectionView::footprintSubtitleText() const { return footprintSubtitle_->fullText(); }
QString AppComponentsSectionView::footprintTotalText() const { return footprintTotal_->fullText(); }
// Reports the badge's own visibility, also when the view is not on screen.
bool AppComponentsSectionView::showsFootprintAdminBadge() const { return footprintAdmin_->isVisibleTo(this); }

bool AppComponentsSectionView::event(QEvent* event)
{
    // A full refresh picks up both a new language and a new contrast. A new language changes the
    // sections key too, so the rows are made again with the new words.
    if (event->type() == DesignEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}
