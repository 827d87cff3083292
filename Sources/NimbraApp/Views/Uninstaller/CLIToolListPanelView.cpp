/*
 * Shows the store's command-line packages as a filterable list and turns typing and clicks into
 * store calls. build() creates the widgets once; refresh() then copies the store's state into them
 * in three steps: controls, problems block, content. The handlers here change the store and do not
 * call refresh(), so after a store change the call has to come from outside; the panel refreshes
 * itself only at construction and when the design environment changes. rows_ is the snapshot that
 * bindRow() indexes, so it is replaced before the list gets its new count.
 */
#include "NimbraApp/Views/Uninstaller/CLIToolListPanelView.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/EmptyContentView.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/CLIToolRowView.h"
#include "NimbraApp/Views/Uninstaller/LazyRowList.h"
#include "NimbraApp/Views/Uninstaller/UninstallerChip.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraApp/Views/Uninstaller/UninstallerListControls.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLoadingView.h"
#include "NimbraApp/Views/Uninstaller/UninstallerSearchField.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtMath>

namespace {

using AppFont::TextStyle;

// The problems block's title: a chevron and the label in caption, cautionText; checked while open.
class DisclosureToggle : public QAbstractButton {
public:
    explicit DisclosureToggle(QWidget* parent) : QAbstractButton(parent)
    {
        // The checked state is the one record of whether the block is open: paintEvent() picks the
        // chevron from it, toggled shows or hides the rows, and problemsExpanded() reads it.
        setCheckable(true);
        setFont(AppFont::font(TextStyle::caption));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        new FocusRing(this, 4, 2);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Reserves a square as wide as the font is high, a gap of 6 and the label: a 16 px high
        // font and an 80 px label give 102 by 20. paintEvent() draws the chevron 4 px smaller than
        // that square, so the label ends 4 px before the right edge.
        return {qCeil(metrics.height() + 6 + metrics.horizontalAdvance(text())), qCeil(metrics.height()) + 4};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetricsF metrics(font());
        const qreal side = metrics.height() - 4;
        // Centred by hand: in a widget 20 px high, a 12 px chevron starts at (20 - 12) / 2 = 4.
        SymbolCatalog::paint(painter, QRectF(0, (height() - side) / 2, side, side),
                             isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), ThemeSurface::cautionText());
        painter.setFont(font());
        painter.setPen(ThemeSurface::cautionText());
        painter.drawText(QRectF(side + 6, 0, width() - side - 6, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

CLIToolListPanelView::CLIToolListPanelView(CleanerStore* store, QWidget* parent) : QWidget(parent), store_(store)
{
    // refresh() writes through the pointers that build() fills in, so build() has to run first.
    build();
    refresh();
}

// Looked up at each call instead of being stored, so a refresh after a language change picks up
// the new one.
AppLanguage CLIToolListPanelView::language() const { return DesignEnvironment::of(this).language; }

void CLIToolListPanelView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildControls());
    column->addWidget(new DividerLine(false, this));
    column->addWidget(buildProblems());
    auto* content = new QWidget(this);
    stack_ = new QStackedLayout(content);
    loading_ = new UninstallerLoadingView(content);
    // The list gets a factory for blank rows and a binder that fills one for an index. The binder
    // reads rows_, so the package data stays with the panel.
    list_ = new LazyRowList([](QWidget* parent) { return new CLIToolRowView(parent); },
                            [this](QWidget* row, int index) { bindRow(row, index); }, 4, 8, content);
    placeholder_ = new EmptyContentView(QStringLiteral("terminal"), content);
    stack_->addWidget(loading_);
    stack_->addWidget(list_);
    stack_->addWidget(placeholder_);
    column->addWidget(content, 1);
}

QWidget* CLIToolListPanelView::buildControls()
{
    controls_ = new UninstallerListControls(this);
    search_ = controls_->searchField();
    refresh_ = controls_->refreshButton();
    connect(search_, &CategorySearchField::textEdited, this, [this](const QString& text) { store_->setCLIToolSearchText(text); });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { store_->loadCLITools(true); });
    // Chips and filters are paired by index, here and in refreshControls(). chips_ has five slots,
    // so its size has to follow allCases when a filter is added.
    for (size_t index = 0; index < CLIToolManagerFilters::allCases.size(); ++index) {
        const CLIToolManagerFilter filter = CLIToolManagerFilters::allCases[index];
        chips_[index] = controls_->addChip();
        // filter is captured by value because the loop's local is gone when the chip is clicked.
        connect(chips_[index], &QAbstractButton::clicked, this, [this, filter] { store_->setCLIManagerFilter(filter); });
    }
    return controls_;
}

QWidget* CLIToolListPanelView::buildProblems()
{
    problems_ = new QWidget(this);
    auto* column = new QVBoxLayout(problems_);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    problemsToggle_ = new DisclosureToggle(problems_);
    column->addWidget(problemsToggle_);
    problemRows_ = new QWidget(problems_);
    auto* rows = new QVBoxLayout(problemRows_);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(4);
    column->addWidget(problemRows_);
    // Starts hidden to match the unchecked toggle; from here on the toggled signal keeps the two
    // in step.
    problemRows_->hide();
    connect(problemsToggle_, &QAbstractButton::toggled, problemRows_, &QWidget::setVisible);
    return problems_;
}

void CLIToolListPanelView::refresh()
{
    refreshControls();
    refreshProblems();
    refreshContent();
}

void CLIToolListPanelView::refreshControls()
{
    const AppLanguage language = this->language();
    const auto& state = store_->cliTools();
    controls_->setTexts(language.text(QStringLiteral("Search packages"), QStringLiteral("Tìm gói CLI")),
                        language.text(QStringLiteral("Refresh packages"), QStringLiteral("Làm mới danh sách gói")), language);
    // Writes the store's text back, so a search changed elsewhere shows in the field too.
    search_->setText(state.searchText);
    refresh_->setEnabled(!store_->isScanning() && !store_->isCleaning());
    for (size_t index = 0; index < chips_.size(); ++index) {
        const CLIToolManagerFilter filter = CLIToolManagerFilters::allCases[index];
        chips_[index]->setText(title(filter, language));
        chips_[index]->setCurrent(filter == state.managerFilter);
        // The new label can need another width, so the layout is told to ask for the size hint
        // again.
        chips_[index]->updateGeometry();
    }
}

// English has a wording of its own for one, Vietnamese a single form: 1 gives "1 package manager
// had a problem", 3 gives "3 package manager problems".
QString CLIToolListPanelView::problemsLabel(qsizetype count, AppLanguage language)
{
    const QString number = QString::number(count);
    if (language == AppLanguage::vietnamese)
        return number + QStringLiteral(" trình quản lý gói gặp sự cố");
    return count == 1 ? QStringLiteral("1 package manager had a problem") : number + QStringLiteral(" package manager problems");
}

void CLIToolListPanelView::refreshProblems()
{
    const QStringList& warnings = store_->cliTools().warnings;
    problems_->setVisible(!warnings.isEmpty());
    problemsToggle_->setText(problemsLabel(warnings.size(), language()));
    problemsToggle_->setAccessibleName(problemsToggle_->text());
    // The title above is renewed at each refresh because the language may have changed. The lines
    // show the warnings as they came, so they are rebuilt only when the warnings differ, which
    // keeps any text selected in them.
    if (warnings == shownWarnings_)
        return;
    shownWarnings_ = warnings;
    auto* rows = problemRows_->layout();
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here.
    while (QLayoutItem* old = rows->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const QString& warning : warnings) {
        auto* line = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), problemRows_);
        line->setWrapping(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setFullText(warning);
        rows->addWidget(line);
    }
}

bool CLIToolListPanelView::problemsExpanded() const { return problemsToggle_->isChecked(); }

// The order of the tests matters: before the first load the search and filter play no part. A
// search of one space is not empty, so it gives "No matching packages" even with the filter on
// all.
QString CLIToolListPanelView::emptyTitle(bool hasLoaded, const QString& searchText, bool filterIsAll, AppLanguage language)
{
    if (!hasLoaded)
        return language.text(QStringLiteral("No packages loaded"), QStringLiteral("Chưa tải danh sách gói"));
    if (searchText.isEmpty() && filterIsAll)
        return language.text(QStringLiteral("No global packages found"), QStringLiteral("Không tìm thấy gói toàn cục nào"));
    return language.text(QStringLiteral("No matching packages"), QStringLiteral("Không có gói phù hợp"));
}

void CLIToolListPanelView::refreshContent()
{
    const AppLanguage language = this->language();
    const auto& state = store_->cliTools();
    loading_->setText(language.text(QStringLiteral("Loading packages…"), QStringLiteral("Đang tải danh sách gói…")));
    rows_ = store_->filteredCLITools();
    // The spinner is for the first load only. During a reload hasLoaded is already true, so the
    // old rows or the placeholder stay in view.
    if (state.isLoading && !state.hasLoaded) {
        stack_->setCurrentWidget(loading_);
    } else if (!rows_.empty()) {
        stack_->setCurrentWidget(list_);
    } else {
        stack_->setCurrentWidget(placeholder_);
        placeholder_->setTexts(
            emptyTitle(state.hasLoaded, state.searchText, state.managerFilter == CLIToolManagerFilter::all, language),
            language.text(QStringLiteral("Homebrew packages and npm, pnpm and Bun global packages appear here."),
                          QStringLiteral("Các gói Homebrew và gói toàn cục của npm, pnpm, Bun sẽ hiển thị tại đây.")));
    }
    // Set whichever page is on top, so an empty result brings the count down to 0 in step with
    // rows_.
    list_->setCount(int(rows_.size()));
}

void CLIToolListPanelView::bindRow(QWidget* widget, int index)
{
    // An index outside the current snapshot leaves the row as it was.
    if (index < 0 || size_t(index) >= rows_.size())
        return;
    const CLIToolRecord& record = rows_[size_t(index)];
    const auto& selected = store_->cliTools().selected;
    // Compared by id, so the mark survives a reload that brings a new copy of the record.
    const bool isSelected = selected && selected->id == record.id;
    // The callback holds its own copy of the record, since rows_ may be replaced before the row is
    // clicked.
    static_cast<CLIToolRowView*>(widget)->setValues(
        record, isSelected,
        [this, record] {
            // Read at click time, as the selection may have moved since the row was bound.
            // Clicking the selected package again does nothing, and a running clean blocks any
            // change.
            const auto& current = store_->cliTools().selected;
            if ((current && current->id == record.id) || store_->isCleaning())
                return;
            store_->resetSelectedCLITool(record);
        },
        language());
}

// Answers from the page on top, not from the store, so it tells what the last refresh showed.
CLIToolListPanelView::Content CLIToolListPanelView::content() const
{
    if (stack_->currentWidget() == loading_)
        return Content::loading;
    return stack_->currentWidget() == list_ ? Content::list : Content::placeholder;
}

bool CLIToolListPanelView::event(QEvent* event)
{
    // The texts depend on the environment's language, so they are set anew before the event goes
    // on to QWidget.
    if (event->type() == DesignEnvironment::changeEventType())
        refresh();
    return QWidget::event(event);
}
