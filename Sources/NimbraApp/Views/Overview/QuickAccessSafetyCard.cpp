/*
 * Builds a card with a header and three rows, for apps, developer modules and safety, each with an
 * icon tile, two texts and a control or pill at its end. The constructor creates the widgets,
 * mostly without text, and refresh() then fills them from one WelcomeCardsModel::QuickAccess
 * value, so they all reflect the same reading of the store. Store signals, a Show event and
 * possible environment changes run refresh() again. The two buttons only call the callbacks passed
 * in.
 */
#include "NimbraApp/Views/Overview/QuickAccessSafetyCard.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/ElidedTextBlock.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Design/PlainButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The row's 34-point tile with its symbol.
class IconTile : public QWidget {
public:
    IconTile(QString symbol, QColor tint, QColor fill, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), tint_(std::move(tint)), fill_(std::move(fill))
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(SurfaceShape::roundedRect(10).path(rect()), fill_);
        // The symbol is centred by fixed numbers: (34 - 14) / 2 = 10. They have to change together
        // with the fixed size set in the constructor.
        SymbolCatalog::paint(painter, QRectF(10, 10, 14, 14), symbol_, tint_);
    }

private:
    QString symbol_;
    QColor tint_;
    QColor fill_;
};

// A plain filled circle with no state of its own: it is there when makeRow() is asked for it and
// does not follow the store.
class LiveDot : public QWidget {
public:
    explicit LiveDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // QPainter's default pen would draw an outline around the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeSurface::safe());
        painter.drawEllipse(QRectF(rect()));
    }
};

// Shared by the scan-folder and trash-first pills, so their font size, weight and padding stay the
// same and only the colours and the monospaced hint differ.
CapsuleLabel::Look safetyPillLook(const QColor& text, const QColor& fill, const QColor& border, bool monospaced)
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    if (monospaced)
        look.font.setStyleHint(QFont::Monospace);
    look.text = text;
    look.fill = fill;
    look.border = border;
    look.horizontalPadding = 8;
    look.verticalPadding = 4;
    return look;
}

// The border depends on the contrast setting, so the look has to be built again when that setting
// changes; refresh() does so on each run.
CapsuleLabel::Look scanFolderLook(bool contrast)
{
    return safetyPillLook(ThemeSurface::secondaryText(), ThemeSurface::cardSubtleFill(),
                    contrast ? ThemeSurface::borderStrong() : ThemeSurface::border(), true);
}

} // namespace

QuickAccessSafetyCard::QuickAccessSafetyCard(CleanerStore* store, VolumeIdentity identity, std::function<void()> onOpenApps,
                                             std::function<void()> onOpenSettings, QWidget* parent)
    : CardSurface(false, parent), store_(store), identity_(std::move(identity))
{
    auto* content = new QWidget;
    auto* column = OverviewStyle::column(content, 12);
    auto* header = OverviewStyle::row(8);
    title_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    tag_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium), ThemeSurface::tertiaryText());
    header->addWidget(title_);
    OverviewStyle::addFlexibleSpace(header, 8);
    header->addWidget(tag_);
    column->addLayout(header);

    const QColor appsTint = CategoryPalette::color(CleanupCategoryKind::appUninstaller);
    // makeRow() fills the Row passed by reference and calls the lambda before it returns, so the
    // row's labels and its trailing widget exist once this statement is done.
    column->addWidget(makeRow(content, QStringLiteral("square.grid.2x2"), appsTint, ThemeSurface::withOpacity(appsTint, 0.12), false,
                              apps_, [this, onOpenApps](QWidget* line) { return makeManage(line, onOpenApps); }));
    column->addWidget(new DividerLine(true, content));
    column->addWidget(makeRow(content, QStringLiteral("square.stack.3d.up"), ThemeSurface::accent(),
                              ThemeSurface::withOpacity(ThemeSurface::accent(), 0.12), true, modules_,
                              [this, onOpenSettings](QWidget* line) { return makeScanFolders(line, onOpenSettings); }));
    column->addWidget(new DividerLine(true, content));
    column->addWidget(makeRow(content, QStringLiteral("checkmark.shield"), ThemeSurface::safeText(), ThemeSurface::safeSoft(), false,
                              safety_, [this](QWidget* line) {
                                  trashFirst_ = new CapsuleLabel(
                                      safetyPillLook(ThemeSurface::safeText(), ThemeSurface::safeSoft(), ThemeSurface::safeBorder(), false), line);
                                  return trashFirst_;
                              }));
    setContent(content);

    // The braced list works only because these signals share one pointer-to-member type. A signal
    // with a different signature needs its own connect call.
    for (auto signal : {&CleanerStore::scanRootsChanged, &CleanerStore::developerEnvironmentChanged,
                        &CleanerStore::showAllDeveloperModulesChanged, &CleanerStore::categoriesChanged,
                        &CleanerStore::uninstallerChanged})
        connect(store_, signal, this, &QuickAccessSafetyCard::refresh);
    // Has to come after all three rows, because refresh() uses every label, button and pill they
    // create.
    refresh();
}

// Builds one row from left to right: tile, texts, trailing widget. The title and subtitle pointers
// go into `row` for refresh() to fill, while makeTrailing creates the last widget as a child of
// the row and stores whatever pointer it needs itself.
QWidget* QuickAccessSafetyCard::makeRow(QWidget* parent, const QString& symbol, const QColor& tint, const QColor& fill, bool liveDot,
                                        Row& row, const std::function<QWidget*(QWidget*)>& makeTrailing)
{
    auto* line = new QWidget(parent);
    auto* layout = OverviewStyle::row(line, 12);
    layout->addWidget(new IconTile(symbol, tint, fill, line));
    auto* texts = OverviewStyle::column(2);
    auto* titleLine = OverviewStyle::row(6);
    row.title = OverviewStyle::label(line, OverviewStyle::font(AppFont::TextStyle::subheadline, QFont::DemiBold), ThemeSurface::primaryText());
    titleLine->addWidget(row.title);
    if (liveDot)
        titleLine->addWidget(new LiveDot(line));
    // The stretch takes the spare width, which keeps the dot beside the title instead of at the
    // far end.
    titleLine->addStretch(1);
    row.subtitle = new ElidedTextBlock(2, line);
    row.subtitle->setFont(OverviewStyle::font(AppFont::TextStyle::caption));
    OverviewStyle::setTextColor(row.subtitle, ThemeSurface::secondaryText());
    texts->addLayout(titleLine);
    texts->addWidget(row.subtitle);
    // The text column is the only part with a stretch, so it takes the width that the tile and the
    // trailing widget leave.
    layout->addLayout(texts, 1);
    layout->addWidget(makeTrailing(line));
    return line;
}

QWidget* QuickAccessSafetyCard::makeManage(QWidget* parent, const std::function<void()>& onOpenApps)
{
    manage_ = new GlassPillButton(QString(), parent);
    // The lambda holds its own copy of the callback, so the constructor's argument may go away.
    // The test matters because calling an empty std::function throws std::bad_function_call.
    connect(manage_, &QAbstractButton::clicked, this, [onOpenApps] {
        if (onOpenApps)
            onOpenApps();
    });
    return manage_;
}

QWidget* QuickAccessSafetyCard::makeScanFolders(QWidget* parent, const std::function<void()>& onOpenSettings)
{
    scanFolders_ = new PlainButton(parent);
    // False is only a starting value; refresh() at the end of the constructor sets the look for
    // the real contrast.
    scanFolderPill_ = new CapsuleLabel(scanFolderLook(false));
    scanFolders_->setContent(scanFolderPill_);
    // Keeps the clickable area at the size the button asks for instead of letting the row stretch
    // it.
    scanFolders_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(scanFolders_, &QAbstractButton::clicked, this, [onOpenSettings] {
        if (onOpenSettings)
            onOpenSettings();
    });
    return scanFolders_;
}

// Computed from the store on each call with nothing cached, so the result is as current as the
// store. Only the volume identity comes from the constructor.
WelcomeCardsModel::QuickAccess QuickAccessSafetyCard::texts() const
{
    const auto apps = WelcomeCardsModel::installedApps(store_->uninstaller().installedApps, store_->uninstaller().appSizes);
    return WelcomeCardsModel::quickAccess(apps, store_->visibleDeveloperCategories(), store_->scanRoots().size(), identity_,
                                          OverviewStyle::language(this), OverviewStyle::categoryNames());
}

void QuickAccessSafetyCard::refresh()
{
    const WelcomeCardsModel::QuickAccess q = texts();
    title_->setText(q.title);
    tag_->setText(q.volumeTag);
    apps_.title->setText(q.appsTitle);
    apps_.subtitle->setFullText(q.appsSubtitle);
    manage_->setText(q.manageTitle);
    // The title's length varies with the language, so the layout has to ask for the button's size
    // again.
    manage_->updateGeometry();
    modules_.title->setText(q.modulesTitle);
    modules_.subtitle->setFullText(q.moduleNames);
    scanFolderPill_->setLook(scanFolderLook(OverviewStyle::increasedContrast(this)));
    scanFolderPill_->setText(q.scanFolderText);
    scanFolders_->setToolTip(q.settingsTooltip);
    // The visible text sits in the pill inside the button, so the button itself needs a name for
    // assistive tools.
    scanFolders_->setAccessibleName(q.scanFolderText);
    scanFolders_->updateGeometry();
    safety_.title->setText(q.safetyTitle);
    safety_.subtitle->setFullText(q.safetySubtitle);
    trashFirst_->setText(q.trashFirst);
}

// Gives the full subtitle, even where the drawn one is shortened. This and the next three
// functions read the widgets, so they return what the last refresh() set.
QString QuickAccessSafetyCard::appsSubtitleText() const { return apps_.subtitle->fullText(); }

QString QuickAccessSafetyCard::modulesTitleText() const { return modules_.title->text(); }

QString QuickAccessSafetyCard::scanFolderText() const { return scanFolderPill_->text(); }

QString QuickAccessSafetyCard::volumeTagText() const { return tag_->text(); }

bool QuickAccessSafetyCard::event(QEvent* event)
{
    // Refreshing on Show as well means the card rereads the store each time it appears, whether or
    // not a connected signal came while it was hidden.
    if (OverviewStyle::environmentMayHaveChanged(event) || event->type() == QEvent::Show)
        refresh();
    return CardSurface::event(event);
}
