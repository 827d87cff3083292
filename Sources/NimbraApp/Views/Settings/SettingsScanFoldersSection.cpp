/*
 * Shows the store's scan roots as rows and lets the user add, remove or reset them. The actions
 * only call the store; the rows are made anew by rebuildRows() when the store signals
 * scanRootsChanged. A folder the store refuses is kept in rejection_ as folder and reason, not as
 * finished text, so that retitle() can word it again in another language. While the store scans or
 * cleans, followBusy() disables the controls.
 */
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsPlainButton.h"
#include "NimbraApp/Views/Settings/SettingsScanRootRow.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>

// An empty chooser is replaced by the live one. The header, rejection box and buttons must exist
// before the first rebuildRows(), setRejection() and retitle(), since these write to their labels
// and buttons without null checks.
SettingsScanFoldersSection::SettingsScanFoldersSection(CleanerStore& store, ScanFolderChooser::Choose choose, QWidget* parent)
    : QWidget(parent), store_(&store), choose_(choose ? std::move(choose) : ScanFolderChooser::live())
{
    setObjectName(QStringLiteral("scan-folders-section"));
    auto* column = SettingsLook::column(this, 12);
    column->addWidget(makeHeader());
    empty_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText(), true, this);
    empty_->setObjectName(QStringLiteral("no-scan-folders"));
    column->addWidget(empty_);
    rowsHost_ = new QWidget(this);
    rowsLayout_ = SettingsLook::column(rowsHost_, 4);
    column->addWidget(rowsHost_);
    column->addWidget(makeRejectionBox());
    column->addWidget(makeButtons());

    connect(&store, &CleanerStore::scanRootsChanged, this, &SettingsScanFoldersSection::rebuildRows);
    connect(&store, &CleanerStore::isScanningChanged, this, &SettingsScanFoldersSection::followBusy);
    connect(&store, &CleanerStore::isCleaningChanged, this, &SettingsScanFoldersSection::followBusy);
    rebuildRows();
    setRejection(std::nullopt);
    retitle();
}

QWidget* SettingsScanFoldersSection::makeHeader()
{
    auto* header = new QWidget(this);
    auto* column = SettingsLook::column(header, 2);
    title_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true, header);
    count_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::tertiaryText(), false, header);
    count_->setObjectName(QStringLiteral("scan-folder-count"));
    column->addLayout(SettingsLook::titleLine(title_, count_));
    explanation_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true, header);
    column->addWidget(explanation_);
    return header;
}

QWidget* SettingsScanFoldersSection::makeRejectionBox()
{
    rejectionBox_ = new CalloutBox(ThemeSurface::destructive(), 0.08, this);
    rejectionBox_->setObjectName(QStringLiteral("scan-folder-rejection"));
    auto* content = new QWidget;
    auto* line = SettingsLook::row(content, 8);
    line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::destructive(), 15, content), 0,
                    Qt::AlignTop);
    rejectionLabel_ = SettingsLook::label(AppFont::TextStyle::callout, QFont::Normal, ThemeSurface::primaryText(), true, content);
    line->addWidget(rejectionLabel_, 1);
    rejectionBox_->setContent(content);
    return rejectionBox_;
}

QWidget* SettingsScanFoldersSection::makeButtons()
{
    buttons_ = new QWidget(this);
    auto* line = SettingsLook::row(buttons_, 12);
    addButton_ = new GlassPillButton(QString(), buttons_);
    addButton_->setObjectName(QStringLiteral("add-scan-folder"));
    addButton_->setSymbol(QStringLiteral("plus"));
    connect(addButton_, &QAbstractButton::clicked, this, &SettingsScanFoldersSection::pickFolders);
    line->addWidget(addButton_, 0, Qt::AlignVCenter);
    SettingsLook::addFlexibleSpace(line, 8);
    resetButton_ = new SettingsPlainButton(QString(), AppFont::font(AppFont::TextStyle::caption, QFont::Medium),
                                           ThemeSurface::secondaryText(), buttons_);
    resetButton_->setObjectName(QStringLiteral("reset-scan-folders"));
    connect(resetButton_, &QAbstractButton::clicked, this, &SettingsScanFoldersSection::resetToDefaults);
    line->addWidget(resetButton_, 0, Qt::AlignVCenter);
    return buttons_;
}

// Adds the chosen folders one by one. A refusal does not stop the loop, but only the first is
// reported: if the second and third of three folders are refused, the first is added and the
// second is named in the box.
void SettingsScanFoldersSection::pickFolders()
{
    if (!store_ || !choose_)
        return;
    const AppLanguage language = SettingsLook::language(this);
    const ScanFolderChooser::Request request{SettingsTexts::chooserConfirm.in(language),
                                             SettingsTexts::chooserMessage.in(language), store_->services().home};
    // The chooser runs its own event loop, in which the screen may be rebuilt and this section
    // deleted; nothing of it (not even the chooser it holds) may be used after that.
    const QPointer<SettingsScanFoldersSection> alive(this);
    const ScanFolderChooser::Choose choose = choose_;
    const auto chosen = choose(window(), request);
    // The alive check must come first, as store_ is itself a member of the section. With no result
    // from the chooser, an earlier rejection stays on display.
    if (!alive || !store_ || !chosen)
        return;
    std::optional<std::pair<FileURL, QString>> first;
    for (const FileURL& folder : *chosen) {
        const auto reason = store_->addScanRoot(folder);
        if (reason && !first)
            first = std::make_pair(folder, *reason);
    }
    // Without a refusal this passes nullopt, which clears the message of an earlier attempt.
    setRejection(first);
}

void SettingsScanFoldersSection::removeRoot(const FileURL& root)
{
    // The message belongs to an earlier attempt to add folders, so it goes before the list
    // changes.
    setRejection(std::nullopt);
    if (store_)
        store_->removeScanRoot(root);
}

void SettingsScanFoldersSection::resetToDefaults()
{
    setRejection(std::nullopt);
    if (store_)
        store_->resetScanRoots();
}

// English has a singular for exactly 1: "1 active location", but "0 active locations". Vietnamese
// uses one form for every count.
QString SettingsScanFoldersSection::countText(size_t count, AppLanguage language)
{
    const QString number = QString::number(count);
    if (language == AppLanguage::vietnamese)
        return number + QStringLiteral(" vị trí đang quét");
    return number + (count == 1 ? QStringLiteral(" active location") : QStringLiteral(" active locations"));
}

QString SettingsScanFoldersSection::rejectionMessage(const FileURL& chosen, const QString& reason, AppLanguage language)
{
    const QString last = chosen.lastComponent();
    // A path without a last component, such as a file system root, would leave nothing before the
    // colon, so the whole path stands in.
    const QString name = last.isEmpty() ? chosen.path() : last;
    return name + QStringLiteral(": ") + CoreMessageLocalizer::translateNote(reason, language);
}

QString SettingsScanFoldersSection::rejectionText() const
{
    return rejection_ ? rejectionMessage(rejection_->first, rejection_->second, SettingsLook::language(this)) : QString();
}

// The layout is the only record of the rows. The result is a separate list, which lets
// rebuildRows() take rows out of the layout while it loops.
std::vector<SettingsScanRootRow*> SettingsScanFoldersSection::rows() const
{
    std::vector<SettingsScanRootRow*> found;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<SettingsScanRootRow*>(rowsLayout_->itemAt(i)->widget()))
            found.push_back(row);
    return found;
}

void SettingsScanFoldersSection::rebuildRows()
{
    for (SettingsScanRootRow* row : rows()) {
        rowsLayout_->removeWidget(row);
        // Deferred, because a rebuild can start from a row's own removeRequested signal, by way of
        // removeRoot() and the store. Already out of the layout, the old row is no longer found by
        // rows(); hiding it keeps it off the screen until it is deleted.
        row->deleteLater();
        row->hide();
    }
    if (!store_)
        return;
    for (const FileURL& root : store_->scanRoots()) {
        auto* row = new SettingsScanRootRow(root, rowsHost_);
        connect(row, &SettingsScanRootRow::removeRequested, this, &SettingsScanFoldersSection::removeRoot);
        rowsLayout_->addWidget(row);
    }
    // Either the empty note or the rows' host is shown, not both.
    const bool none = store_->scanRoots().empty();
    empty_->setVisible(none);
    rowsHost_->setVisible(!none);
    count_->setFullText(countText(store_->scanRoots().size(), SettingsLook::language(this)));
    // New rows know nothing of a running scan or clean, so the busy state is applied to them here.
    followBusy();
}

// rejection_ is set first because rejectionText() reads it. With nullopt the text becomes empty
// and the box is hidden.
void SettingsScanFoldersSection::setRejection(std::optional<std::pair<FileURL, QString>> rejection)
{
    rejection_ = std::move(rejection);
    rejectionLabel_->setFullText(rejectionText());
    rejectionBox_->setVisible(rejection_.has_value());
}

void SettingsScanFoldersSection::followBusy()
{
    // Both states are read afresh on either signal, so the end of a scan does not enable the
    // controls while a clean is still running. A null store counts as not busy.
    const bool busy = store_ && (store_->isScanning() || store_->isCleaning());
    // Disabling the host disables the add and reset buttons inside it. The remove buttons sit in
    // the rows, outside this host, and need the loop below.
    buttons_->setEnabled(!busy);
    resetButton_->setColour(busy ? ThemeSurface::tertiaryText() : ThemeSurface::secondaryText());
    for (SettingsScanRootRow* row : rows())
        row->removeButton()->setEnabled(!busy);
}

// Besides the fixed texts, the count and the rejection are composed again, since their wording
// depends on the language too. The buttons are told to update their geometry because a new text
// changes the width they ask for.
void SettingsScanFoldersSection::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::scanFoldersTitle.in(language));
    explanation_->setFullText(SettingsTexts::scanFoldersExplanation.in(language));
    empty_->setFullText(SettingsTexts::noScanFolders.in(language));
    addButton_->setText(SettingsTexts::addFolder.in(language));
    addButton_->updateGeometry();
    resetButton_->setText(SettingsTexts::resetToDefaults.in(language));
    resetButton_->updateGeometry();
    if (store_)
        count_->setFullText(countText(store_->scanRoots().size(), language));
    rejectionLabel_->setFullText(rejectionText());
}

bool SettingsScanFoldersSection::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return QWidget::event(event);
}
