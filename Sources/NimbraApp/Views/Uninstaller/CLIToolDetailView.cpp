/*
 * Shows the command-line package selected in the store: its identity, its commands, the config and
 * cache folders that can be ticked for removal, and a footer with the uninstall button. The
 * widgets are built once, and refresh() then copies the store's state into them or puts up a
 * placeholder when nothing is selected. The view does not listen to the store itself: the owning
 * screen calls refresh() while the command-line tab is shown. User input goes the other way: ticks
 * to the store, reveal requests to the store's host, and the uninstall click to the callback given
 * at construction.
 */
#include "NimbraApp/Views/Uninstaller/CLIToolDetailView.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PageScrollArea.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/RoundedBox.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLoadingView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using AppFont::TextStyle;


// A callout with a leading symbol and a wrapping text.
CalloutBox* noteBox(const QColor& tint, const QString& symbol, const QColor& symbolColour, TextStyle style, StyledLabel*& text,
                    QWidget* parent)
{
    auto* box = new CalloutBox(tint, 0.08, parent);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(symbol, symbolColour, AppFont::pixelSize(style), content), 0, Qt::AlignTop);
    // Handed back through the reference parameter, because the box starts without text and
    // refreshContent() writes it later.
    text = new StyledLabel(style, QFont::Normal, ThemeSurface::primaryText(), content);
    text->setWrapping(true);
    row->addWidget(text, 1);
    box->setContent(content);
    box->setSizePolicy(UninstallerParts::wrappingPolicy());
    return box;
}

} // namespace

CLIToolDetailView::CLIToolDetailView(CleanerStore* store, Uninstall onUninstall, QWidget* parent)
    : QWidget(parent), store_(store), onUninstall_(std::move(onUninstall))
{
    // build() has to come first: refresh() dereferences the widgets it creates without checking
    // them.
    build();
    refresh();
}

// Read from the design environment at each call rather than stored, so a refresh after a language
// change picks up the new one.
AppLanguage CLIToolDetailView::language() const { return DesignEnvironment::of(this).language; }

void CLIToolDetailView::build()
{
    stack_ = new QStackedLayout(this);
    placeholder_ = new EmptyContentView(QStringLiteral("terminal"), this);
    stack_->addWidget(placeholder_);
    // C++ leaves the order in which these three builders run open, so none of them may use a
    // member that another one sets.
    detail_ = UninstallerParts::paneColumn(buildHeader(this), buildContent(this), buildFooter(this), this);
    stack_->addWidget(detail_);
}

QWidget* CLIToolDetailView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* identity = new QWidget(header);
    auto* row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* iconBox = new RoundedBox(12, QMargins(0, 0, 0, 0), 0, identity);
    // refreshHeader() finds the box again by this name; the two strings must stay equal, or that
    // lookup yields null and is dereferenced.
    iconBox->setObjectName(QStringLiteral("iconBox"));
    iconBox->setFixedSize(52, 52);
    icon_ = new SymbolView(QStringLiteral("terminal"), ThemeSurface::secondaryText(), AppFont::pixelSize(TextStyle::title2), iconBox);
    iconBox->column()->addWidget(icon_, 0, Qt::AlignCenter);
    row->addWidget(iconBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    name_ = new StyledLabel(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText(), identity);
    name_->setElideMode(Qt::ElideMiddle);
    meta_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), identity);
    meta_->setElideMode(Qt::ElideRight);
    path_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), identity);
    path_->setElideMode(Qt::ElideMiddle);
    // The path can be selected with the mouse for copying; being elided in the middle, it is also
    // given in full as a tooltip by refreshHeader().
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(name_);
    texts->addWidget(meta_);
    texts->addWidget(path_);
    row->addLayout(texts, 1);
    identity->setMinimumWidth(140);
    identity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    reveal_ = new GlassPillButton(QString(), header);
    reveal_->setSymbol(QStringLiteral("folder"));
    // The selection is read at the click, not captured here, so the one connection serves
    // whichever package is shown by then. Without a selection or a reveal function in the host,
    // the click does nothing.
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        if (const auto& selected = store_->cliTools().selected; selected && store_->host().revealInFinder)
            store_->host().revealInFinder(selected->installRoot);
    });
    UninstallerParts::arrangeInFittingRow(header, identity, reveal_, QMargins(16, 16, 16, 16), 12);
    return header;
}

QWidget* CLIToolDetailView::buildContent(QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    lockBanner_ = noteBox(ThemeSurface::caution(), QStringLiteral("lock.fill"), ThemeSurface::cautionText(), TextStyle::subheadline,
                          lockText_, content);
    column->addWidget(lockBanner_);
    linkedNote_ = noteBox(ThemeSurface::accent(), QStringLiteral("link"), ThemeSurface::accent(), TextStyle::caption, linkedText_, content);
    column->addWidget(linkedNote_);

    auto* commands = new QVBoxLayout;
    commands->setSpacing(8);
    commandsTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), content);
    commands_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::primaryText(), content);
    commands_->setWrapping(true);
    commands_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    commands->addWidget(commandsTitle_);
    commands->addWidget(commands_);
    column->addLayout(commands);

    leftovers_ = new QWidget(content);
    auto* section = new QVBoxLayout(leftovers_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    leftoversTitle_ = new StyledLabel(TextStyle::caption, QFont::DemiBold, ThemeSurface::secondaryText(), leftovers_);
    section->addWidget(leftoversTitle_);
    leftoversLoading_ = new UninstallerLoadingView(leftovers_);
    section->addWidget(leftoversLoading_);
    leftoversMessage_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), leftovers_);
    leftoversMessage_->setWrapping(true);
    section->addWidget(leftoversMessage_);
    // The rows have a container of their own, so they can be hidden, cleared and searched without
    // touching the title, the loading view and the message beside them.
    rowsBox_ = new QWidget(leftovers_);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    section->addWidget(rowsBox_);
    column->addWidget(leftovers_);
    column->addStretch(1);
    return pageScrollArea(content, parent);
}

QWidget* CLIToolDetailView::buildFooter(QWidget* parent)
{
    status_ = new StyledLabel(TextStyle::subheadline, QFont::Normal, ThemeSurface::primaryText());
    status_->setElideMode(Qt::ElideRight);
    status_->setMinimumWidth(80);
    uninstall_ = new PrimaryGlassButton(QString(), true);
    // Passes on the package selected at the moment of the click together with the leftovers the
    // store holds as ticked. Nothing is removed here; the callback decides what follows, and an
    // empty one makes the click a no-op.
    connect(uninstall_, &QAbstractButton::clicked, this, [this] {
        if (const auto& selected = store_->cliTools().selected; selected && onUninstall_)
            onUninstall_(*selected, store_->selectedCLILeftovers());
    });
    return UninstallerParts::footerBar(status_, uninstall_, parent);
}

// Joins manager, version and size with middle dots: version 1.2.3 gives the manager's display
// name, then " · 1.2.3 · ", then the size text in the given language.
QString CLIToolDetailView::metaLine(const CLIToolRecord& record, AppLanguage language)
{
    return displayName(record.manager) + QStringLiteral(" · ") + record.version + QStringLiteral(" · ")
        + UninstallerLook::sizeText(record.allocatedBytes, language);
}

// Brings the whole pane in line with the store and can be called at any time after build(). The
// placeholder's texts are set before the selection is looked at, so they follow the language even
// while the detail is showing.
void CLIToolDetailView::refresh()
{
    const AppLanguage language = this->language();
    placeholder_->setTexts(language.text(QStringLiteral("Select a package"), QStringLiteral("Chọn một gói")),
                           language.text(QStringLiteral("Choose a package to inspect its commands and config leftovers."),
                                         QStringLiteral("Chọn một gói để xem các lệnh đi kèm và tệp cấu hình còn sót.")));
    const std::optional<CLIToolRecord>& selected = store_->cliTools().selected;
    stack_->setCurrentWidget(selected ? detail_ : static_cast<QWidget*>(placeholder_));
    // The detail keeps the texts of the package shown last, out of sight behind the placeholder.
    // Accessors such as nameText() still return them, so check showsPlaceholder() first.
    if (!selected)
        return;
    refreshHeader(*selected);
    refreshContent(*selected);
    refreshFooter(*selected);
}

void CLIToolDetailView::refreshHeader(const CLIToolRecord& record)
{
    const AppLanguage language = this->language();
    icon_->setSymbol(record.lockReason ? QStringLiteral("lock.fill") : QStringLiteral("terminal"), ThemeSurface::secondaryText());
    // The box's colours and border depend on the contrast setting, so they are applied at each
    // refresh instead of once in buildHeader().
    const bool increased = UninstallerLook::increasedContrast(this);
    findChild<RoundedBox*>(QStringLiteral("iconBox"))
        ->setColours(ThemeSurface::cardSubtleFill(), UninstallerLook::borderColor(increased), UninstallerLook::borderWidth(increased));
    name_->setFullText(record.name);
    name_->setToolTip(record.name);
    meta_->setFullText(metaLine(record, language));
    path_->setFullText(record.installRoot.path());
    path_->setToolTip(record.installRoot.path());
    reveal_->setText(AppRowView::revealTitle(language));
    reveal_->setToolTip(language.text(QStringLiteral("Reveal install folder in the file manager"),
                                      QStringLiteral("Mở thư mục cài đặt trong trình quản lý tệp")));
}

void CLIToolDetailView::refreshContent(const CLIToolRecord& record)
{
    const AppLanguage language = this->language();
    // Without a lock reason the banner is only hidden and its label keeps the former text, so
    // lockBannerText() alone does not tell whether a package is locked.
    lockBanner_->setVisible(record.lockReason.has_value());
    if (record.lockReason)
        lockText_->setFullText(language.text(QStringLiteral("Can't be uninstalled here: "), QStringLiteral("Không thể gỡ ở đây: "))
                               + CoreMessageLocalizer::translateNote(*record.lockReason, language));
    linkedNote_->setVisible(record.isLinked);
    linkedText_->setFullText(language.text(
        QStringLiteral("Linked from a source folder. Uninstalling removes only the link, never the source."),
        QStringLiteral("Liên kết từ thư mục nguồn. Việc gỡ chỉ xóa liên kết, không bao giờ xóa mã nguồn gốc.")));
    commandsTitle_->setFullText(language.text(QStringLiteral("Commands"), QStringLiteral("Lệnh")));
    // One label serves both cases, so each branch sets font and colour as well as text. Otherwise
    // the notice for a package without commands would keep the monospaced font of the package
    // shown before it.
    if (record.binaries.isEmpty()) {
        commands_->setFont(AppFont::font(TextStyle::subheadline));
        commands_->setColour(ThemeSurface::secondaryText());
        commands_->setFullText(language.text(QStringLiteral("No commands reported."), QStringLiteral("Không ghi nhận lệnh nào.")));
    } else {
        QFont mono = AppFont::font(TextStyle::subheadline);
        mono.setFamily(QStringLiteral("monospace"));
        // The style hint lets Qt fall back to another fixed-width font where no family of that
        // name exists.
        mono.setStyleHint(QFont::Monospace);
        commands_->setFont(mono);
        commands_->setColour(ThemeSurface::primaryText());
        // Two spaces separate the commands: "foo" and "bar" become "foo  bar".
        commands_->setFullText(record.binaries.join(QStringLiteral("  ")));
    }
    // A locked package can't be uninstalled here, so it is offered no leftovers to tick. The
    // section is still refreshed while hidden.
    leftovers_->setVisible(!record.lockReason);
    refreshLeftovers();
}

// Shows one of three states: the loading view alone while the search runs, a message alone when
// nothing was found, or a hint above the rows. The title carries the count only when there are
// items, so three of them end it with " (3)" and none leaves it bare.
void CLIToolDetailView::refreshLeftovers()
{
    const AppLanguage language = this->language();
    const auto& state = store_->cliTools();
    QString title = language.text(QStringLiteral("Config & Cache Leftovers"), QStringLiteral("Cấu hình & bộ nhớ đệm còn sót"));
    if (!state.leftovers.empty())
        title += QStringLiteral(" (") + QString::number(state.leftovers.size()) + QLatin1Char(')');
    leftoversTitle_->setFullText(title);
    leftoversLoading_->setText(language.text(QStringLiteral("Looking for config and cache folders…"),
                                             QStringLiteral("Đang tìm thư mục cấu hình và bộ nhớ đệm…")));
    leftoversLoading_->setVisible(state.isLoadingLeftovers);
    const bool hasItems = !state.leftovers.empty();
    leftoversMessage_->setVisible(!state.isLoadingLeftovers);
    // The smaller style is for the hint above the rows; the larger one is for the message that
    // stands in their place.
    leftoversMessage_->setFont(AppFont::font(hasItems ? TextStyle::caption : TextStyle::subheadline));
    leftoversMessage_->setFullText(
        hasItems ? language.text(QStringLiteral("Unticked by default. Only folders you tick are removed."),
                                 QStringLiteral("Mặc định không chọn. Chỉ các thư mục bạn đánh dấu mới bị xóa."))
                 : language.text(QStringLiteral("No config or cache folders with this exact name were found."),
                                 QStringLiteral("Không tìm thấy thư mục cấu hình hoặc bộ nhớ đệm nào trùng tên này.")));
    rowsBox_->setVisible(!state.isLoadingLeftovers && hasItems);
    // The rows are rebuilt only when the language or the sequence of item ids changes. Ticks are
    // left out of the key on purpose of stability: a refresh set off by a tick then keeps the row
    // whose callback is still running instead of deleting it.
    QString key = language.rawValue();
    for (const AppLeftoverItem& item : state.leftovers)
        key += item.id.toString();
    if (key != rowsKey_) {
        rowsKey_ = key;
        // takeAt() hands over the layout item, which does not own its widget, so both are deleted.
        // The widget goes at once because rows() searches the children of rowsBox_ and would still
        // find a row whose deletion was deferred.
        while (QLayoutItem* old = rowsLayout_->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        for (const AppLeftoverItem& item : state.leftovers) {
            // The callbacks hold their own copy of the item, since a row can outlive the store's
            // list: a new list with the same ids leaves the rows in place.
            rowsLayout_->addWidget(new AppLeftoverRowView(
                item, false, false, [this, item](bool on) { store_->setCLILeftoverSelected(item, on); },
                [this, item] {
                    if (store_->host().revealInFinder)
                        store_->host().revealInFinder(item.url);
                },
                rowsBox_));
        }
    }
    // Runs for kept and new rows alike, as this is where the current ticks and the running cleanup
    // reach them.
    for (AppLeftoverRowView* row : rows())
        row->setState(state.selectedLeftoverIDs.contains(row->item().id), store_->isCleaning());
}

// A lock reason takes precedence over the freed size, and a package that is neither locked nor
// ready shows no status. The button follows the store's readiness alone.
void CLIToolDetailView::refreshFooter(const CLIToolRecord& record)
{
    const AppLanguage language = this->language();
    const bool ready = store_->isReadyToUninstallCLITool();
    if (record.lockReason) {
        status_->setFullText(CoreMessageLocalizer::translateNote(*record.lockReason, language));
        status_->setColour(ThemeSurface::cautionText());
    } else if (ready) {
        // The package plus its ticked leftovers: 1,000 bytes with ticked items of 200 and 300
        // gives 1,500. Unticked items don't count, so the sum moves with each tick once the pane
        // is refreshed.
        std::int64_t freed = record.allocatedBytes;
        for (const AppLeftoverItem& item : store_->selectedCLILeftovers())
            freed += item.allocatedBytes;
        status_->setFullText(language.text(QStringLiteral("Frees "), QStringLiteral("Giải phóng ")) + UninstallerLook::sizeText(freed, language));
        status_->setColour(ThemeSurface::primaryText());
    }
    // In the remaining case the label still holds its previous text, which is why it is hidden and
    // statusText() checks visibility first.
    status_->setVisible(record.lockReason || ready);
    status_->setToolTip(status_->fullText());
    uninstall_->setText(language.text(QStringLiteral("Uninstall…"), QStringLiteral("Gỡ cài đặt…")));
    uninstall_->setEnabled(ready);
    // The new text may need another width, so the layout is told to ask for the size again.
    uninstall_->updateGeometry();
}

bool CLIToolDetailView::showsPlaceholder() const { return stack_->currentWidget() == placeholder_; }
QString CLIToolDetailView::nameText() const { return name_->fullText(); }
QString CLIToolDetailView::metaText() const { return meta_->fullText(); }
QString CLIToolDetailView::lockBannerText() const { return lockText_->fullText(); }
QString CLIToolDetailView::commandsText() const { return commands_->fullText(); }
QString CLIToolDetailView::leftoversTitleText() const { return leftoversTitle_->fullText(); }
// Asks about visibility relative to the section, so the answer doesn't depend on the screen being
// shown. It can be true for a locked package, whose whole section is hidden.
bool CLIToolDetailView::showsLeftoversLoading() const { return leftoversLoading_->isVisibleTo(leftovers_); }

// Empty while the leftovers are loading, when the message is hidden but its label still has text.
QString CLIToolDetailView::leftoversMessageText() const
{
    return leftoversMessage_->isVisibleTo(leftovers_) ? leftoversMessage_->fullText() : QString();
}

std::vector<AppLeftoverRowView*> CLIToolDetailView::rows() const
{
    const QList<AppLeftoverRowView*> found = rowsBox_->findChildren<AppLeftoverRowView*>();
    return {found.begin(), found.end()};
}

// No value means that the footer shows no status, as opposed to a status with empty text.
std::optional<QString> CLIToolDetailView::statusText() const
{
    if (!status_->isVisibleTo(detail_))
        return std::nullopt;
    return status_->fullText();
}

// A change of the design environment, such as the language, brings no store change with it, so the
// pane refreshes itself here. The event then goes on to QWidget as usual.
bool CLIToolDetailView::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}
