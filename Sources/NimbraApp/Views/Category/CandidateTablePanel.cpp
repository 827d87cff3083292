/*
 * Stacks a header strip, a divider and the row list without gaps, and keeps the header and the
 * list cut to the rounded glass panel that is painted behind them. The header takes its insets and
 * column widths from CandidateRowLayout. The constructor creates the children before it calls
 * setLanguage() and applyContrast(), because both use them. Afterwards resize, show and layout
 * events lead to applyClip(), and a design environment change leads to applyContrast() and a
 * repaint.
 */
#include "NimbraApp/Views/Category/CandidateTablePanel.h"

#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CandidateRowLayout.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The label starts without text; setLanguage() fills it in.
StyledLabel* columnTitle(QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new StyledLabel(AppFont::TextStyle::caption2, QFont::DemiBold, ThemeSurface::secondaryText(), parent);
    label->setLetterSpacing(0.6);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

class FilledStrip : public QWidget {
public:
    FilledStrip(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}
    void setColour(const QColor& colour)
    {
        colour_ = colour;
        // Without this the old colour would stay on screen until something else caused a repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

} // namespace

CandidateTablePanel::CandidateTablePanel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new FilledStrip(ThemeSurface::cardSubtleFill(), this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(int(CandidateRowLayout::detailsLeadingInset), 9, int(CandidateRowLayout::trailingInset), 9);
    row->setSpacing(12);
    itemTitle_ = columnTitle(header_, Qt::AlignLeft);
    safetyTitle_ = columnTitle(header_, Qt::AlignRight);
    // A minimum here but a fixed width for the size column: a longer safety title may widen its
    // column, while the size column keeps its width in either language.
    safetyTitle_->setMinimumWidth(int(CandidateRowLayout::badgesMinimumWidth));
    sizeTitle_ = columnTitle(header_, Qt::AlignRight);
    sizeTitle_->setFixedWidth(int(CandidateRowLayout::sizeColumnWidth));
    // The stretch of 1 gives the item title all the spare width, which holds the other two titles
    // at the trailing side.
    row->addWidget(itemTitle_, 1);
    row->addWidget(safetyTitle_);
    row->addWidget(sizeTitle_);
    // Keeps buttonSide free after the size title, so that the title ends before that space and not
    // at the trailing inset.
    row->addSpacing(int(CandidateRowLayout::buttonSide));
    column->addWidget(header_);

    line_ = new FilledStrip(ThemeSurface::divider(), this);
    line_->setFixedHeight(1);
    column->addWidget(line_);

    list_ = new CandidateListView(this);
    column->addWidget(list_, 1);
    // English stands until the owner sets another language.
    setLanguage(AppLanguage::english);
    applyContrast();
}

void CandidateTablePanel::setLanguage(AppLanguage language)
{
    itemTitle_->setFullText(language.text(QStringLiteral("ITEM"), QStringLiteral("MỤC")));
    safetyTitle_->setFullText(language.text(QStringLiteral("SAFETY"), QStringLiteral("MỨC ĐỘ")));
    sizeTitle_->setFullText(language.text(QStringLiteral("SIZE"), QStringLiteral("DUNG LƯỢNG")));
}

QStringList CandidateTablePanel::headerTexts() const
{
    return {itemTitle_->fullText(), safetyTitle_->fullText(), sizeTitle_->fullText()};
}

void CandidateTablePanel::applyContrast()
{
    const bool strong = DesignEnvironment::of(this).accessibility.increaseContrast;
    // The cast holds because the constructor makes line_ a FilledStrip and nothing replaces it
    // later.
    static_cast<FilledStrip*>(line_)->setColour(strong ? ThemeSurface::borderStrong() : ThemeSurface::divider());
}

void CandidateTablePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SurfacePainter::paintGlassPanel(painter, rect(), DesignEnvironment::of(this).accessibility);
}

void CandidateTablePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyClip();
}

// The header and the rows are clipped to the panel's rounded corners.
void CandidateTablePanel::applyClip()
{
    const qreal radius = SurfacePainter::panelCornerRadius;
    // One pixel is left out on each side, so the header and the list never cover the panel's
    // outermost pixels. A panel of 600 by 400 gives a shape of 598 by 398 starting at (1, 1).
    const QPainterPath shape = SurfaceShape::roundedRect(radius).path(QRectF(rect()).adjusted(1, 1, -1, -1));
    const QRegion clip(shape.toFillPolygon().toPolygon());
    // Setting a mask repaints the whole widget, so only a changed one is set.
    for (QWidget* part : {header_, static_cast<QWidget*>(list_)}) {
        // The clip is in the panel's coordinates but a mask is in the child's own. For a list
        // placed at y = 33 the region moves up by 33, which puts the rounded bottom corners where
        // the panel has them.
        const QRegion own = clip.translated(-part->pos());
        if (part->mask() != own)
            part->setMask(own);
    }
}

bool CandidateTablePanel::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType()) {
        applyContrast();
        // paintEvent() reads the accessibility settings at each paint, so a repaint is enough to
        // apply the new ones.
        update();
    }
    // The header or the list can move or change height while the panel keeps its size, and then no
    // resize event comes. The masks depend on those positions, so they are worked out again here.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        const bool result = QWidget::event(event);
        applyClip();
        return result;
    }
    return QWidget::event(event);
}
