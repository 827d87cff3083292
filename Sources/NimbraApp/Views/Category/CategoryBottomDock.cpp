/*
 * Arranges a block of texts and a block of buttons, and copies a finished CategoryBottomDockModel
 * into them. Titles, tooltips and enabled states all come from that model; nothing is decided here
 * except how the blocks fit the width. Clicks leave as selectSafeRequested and cleanRequested, and
 * the dock does not change its own state in answer: it shows the last model until setModel()
 * brings another.
 */
#include "NimbraApp/Views/Category/CategoryBottomDock.h"

#include "NimbraApp/Views/Design/FittingLayout.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using Entry = FittingLayout::Entry;

} // namespace

CategoryBottomDock::CategoryBottomDock(QWidget* parent) : GlassChromePanel(SurfaceShape::roundedRect(18), parent)
{
    using AppFont::TextStyle;
    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    summary_ = new StyledLabel(TextStyle::subheadline, QFont::Medium, ThemeSurface::primaryText(), texts);
    summary_->setElideMode(Qt::ElideRight);
    others_ = new StyledLabel(TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), texts);
    others_->setElideMode(Qt::ElideRight);
    column->addWidget(summary_);
    column->addWidget(others_);
    texts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    selectSafe_ = new GlassPillButton(QString(), buttons);
    clean_ = new PrimaryGlassButton(QString(), false, buttons);
    clean_->setSymbol(QStringLiteral("sparkles"));
    clean_->setObjectName(QString::fromLatin1(cleanButtonIdentifier));
    clean_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    row->addWidget(selectSafe_);
    row->addWidget(clean_);
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Items 0 and 1 are the widgets in the order of the addWidget() calls below, texts first, so
    // the two must change together. The first arrangement is a single row; in the second the
    // buttons get their own row, pushed to the trailing edge by the flexible gap before them.
    layout_ = new FittingLayout({{{Entry::item(0), Entry::flexible(8), Entry::item(1)}}, 12, 0},
                                {{{Entry::item(0)}, {Entry::flexible(0), Entry::item(1)}}, 0, 8}, this);
    layout_->setContentsMargins(16, 12, 16, 12);
    layout_->addWidget(texts);
    layout_->addWidget(buttons);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on the width, since a narrow dock needs two rows. Without this flag a
    // parent layout would not ask for the height at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(selectSafe_, &QAbstractButton::clicked, this, &CategoryBottomDock::selectSafeRequested);
    connect(clean_, &QAbstractButton::clicked, this, &CategoryBottomDock::cleanRequested);
}

void CategoryBottomDock::setModel(const CategoryBottomDockModel& model)
{
    model_ = model;
    summary_->setFullText(model.summaryLine);
    others_->setFullText(model.otherSelectionsLine.value_or(QString()));
    // Cleared when there is no line, so the tooltip of an earlier model does not linger.
    others_->setToolTip(model.otherSelectionsLine ? model.otherSelectionsTooltip : QString());
    // A hidden label takes no room in the column, so the summary then stands alone.
    others_->setVisible(model.otherSelectionsLine.has_value());
    selectSafe_->setText(model.selectSafeTitle);
    selectSafe_->setEnabled(model.selectSafeEnabled);
    selectSafe_->updateGeometry();
    clean_->setText(model.cleanTitle);
    clean_->setToolTip(model.cleanTooltip);
    clean_->setAccessibleName(model.cleanTitle);
    clean_->setEnabled(model.cleanEnabled);
    clean_->updateGeometry();
    // New titles change the widths that decide between one row and two. The layout has to measure
    // again, and the parent has to learn that the dock's height may differ.
    layout_->invalidate();
    updateGeometry();
}

bool CategoryBottomDock::isOneRow() const { return layout_->isWide(); }
