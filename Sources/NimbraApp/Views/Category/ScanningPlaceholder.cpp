/*
 * Builds a status line above a fixed number of cards, each holding a row of grey bars in place of
 * text. The bars take their widths from the words of one shared placeholder sentence, so they have
 * the rhythm of real text. After construction only the line changes, through setLine().
 */
#include "NimbraApp/Views/Category/ScanningPlaceholder.h"

#include "NimbraApp/Views/Category/CategoryContentState.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The placeholder text laid out as it would be, each word drawn as a rounded grey bar.
class RedactedText : public QWidget {
public:
    explicit RedactedText(QWidget* parent) : QWidget(parent)
    {
        setFont(AppFont::font(AppFont::TextStyle::body));
        // A plain widget without a layout has no size hint of its own, so this minimum is what
        // gives the row its height under the fixed vertical policy.
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(CategoryContentState::placeholderRowText());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        // Bars are lower than a full line and centred: an ascent of 15 gives a bar of 12, which
        // starts at 16 in a 44 px row.
        const qreal barHeight = metrics.ascent() * 0.8;
        const qreal top = (height() - barHeight) / 2;
        qreal x = 0;
        const QColor grey = ThemeSurface::withOpacity(ThemeSurface::secondaryText(), 0.16);
        for (const QString& word : CategoryContentState::placeholderRowText().split(QLatin1Char(' '))) {
            const qreal w = metrics.horizontalAdvance(word);
            painter.fillPath(SurfaceShape::roundedRect(3).path(QRectF(x, top, w, barHeight)), grey);
            // Advances by the word and one space, as the text itself would. Nothing wraps, so bars
            // beyond the right edge are cut off by the widget.
            x += w + metrics.horizontalAdvance(QLatin1Char(' '));
        }
    }
};

} // namespace

ScanningPlaceholder::ScanningPlaceholder(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    line_ = new StyledLabel(AppFont::TextStyle::subheadline, QFont::Normal, ThemeSurface::secondaryText(), this);
    column->addWidget(line_);
    for (int i = 0; i < rowCount; ++i) {
        auto* card = new CardSurface(false, this);
        card->setContent(new RedactedText(card));
        column->addWidget(card);
    }
    // Takes up the spare height, so the line and cards stay packed at the top.
    column->addStretch(1);
}

void ScanningPlaceholder::setLine(const QString& line) { line_->setFullText(line); }

QString ScanningPlaceholder::line() const { return line_->fullText(); }
