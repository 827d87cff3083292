/*
 * Shows a list of warnings as one clickable summary line with the full texts folded away below it.
 * The stored strings are the source for everything: rebuildRows turns them into labels and
 * refreshTitle counts them for the summary. Both run again when the list, the design environment
 * or the parent changes, and on show. Clicks reach the widget through an event filter on the
 * header, and an empty list keeps the whole widget hidden.
 */
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void colourText(QLabel* label, const QColor& colour)
{
    // Starts from the label's own palette so its other roles stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace

// The chevron and title take header_ as parent and rowsLayout_ takes rows_, so the class must
// declare header_ and rows_ before the members built on them: C++ initialises in declaration
// order, not in the order written here.
WarningsDisclosure::WarningsDisclosure(QStringList warnings, QWidget* parent)
    : QWidget(parent),
      header_(new QWidget(this)),
      chevron_(new SymbolView(QStringLiteral("chevron.right"), ThemeSurface::primaryText(), 12, header_)),
      titleLabel_(new QLabel(header_)),
      rows_(new QWidget(this)),
      rowsLayout_(new QVBoxLayout(rows_))
{
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(chevron_);
    headerLayout->addWidget(titleLabel_, 1);
    titleLabel_->setFont(AppFont::font(AppFont::TextStyle::body));
    colourText(titleLabel_, ThemeSurface::primaryText());
    header_->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no click signal, so this widget watches the header's events itself.
    header_->installEventFilter(this);

    // The gap of 4 above the rows belongs to rows_, so it vanishes with them when collapsed.
    rowsLayout_->setContentsMargins(0, 4, 0, 0);
    rowsLayout_->setSpacing(4);
    rows_->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(rows_);
    // Comes last because it fills the rows layout and the title label set up above.
    setWarnings(warnings);
}

QString WarningsDisclosure::title(qsizetype unreadable, qsizetype notes, AppLanguage language)
{
    // A count of zero leaves its part out, and two zeros give an empty string. One unreadable
    // folder and two notes read "1 folder couldn't be read · 2 notes". The Vietnamese wording is
    // the same for one and for many.
    const bool vietnamese = language == AppLanguage::vietnamese;
    QStringList parts;
    if (unreadable > 0) {
        const QString number = QString::number(unreadable);
        if (vietnamese)
            parts << QStringLiteral("Không đọc được ") + number + QStringLiteral(" thư mục");
        else
            parts << (unreadable == 1 ? QStringLiteral("1 folder couldn't be read") : number + QStringLiteral(" folders couldn't be read"));
    }
    if (notes > 0) {
        const QString number = QString::number(notes);
        if (vietnamese)
            parts << number + QStringLiteral(" ghi chú");
        else
            parts << number + (notes == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString WarningsDisclosure::titleText() const { return titleLabel_->text(); }

void WarningsDisclosure::setWarnings(const QStringList& warnings)
{
    warnings_ = warnings;
    rebuildRows();
    refreshTitle();
    // Calls the base directly, so a non-empty list shows the widget even after an earlier
    // setVisible(false). The expanded state is left as it was.
    QWidget::setVisible(!warnings_.isEmpty());
}

// QWidget::show goes through this virtual method, so it cannot bring up an empty disclosure
// either.
void WarningsDisclosure::setVisible(bool visible) { QWidget::setVisible(visible && !warnings_.isEmpty()); }

void WarningsDisclosure::setExpanded(bool expanded)
{
    expanded_ = expanded;
    rows_->setVisible(expanded);
    chevron_->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), ThemeSurface::primaryText());
}

// The children of rows_ serve as the list of rows, so no second list has to be kept in step.
QList<QLabel*> WarningsDisclosure::rowLabels() const { return rows_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly); }

void WarningsDisclosure::rebuildRows()
{
    // Deleted at once, not with deleteLater: labels awaiting deletion would still be children of
    // rows_ and be returned by rowLabels. The loop runs over a returned list, so removing children
    // does not disturb it.
    for (QLabel* label : rowLabels())
        delete label;
    // The engines write their warnings in English; the window's translation shows them in its language.
    const DesignContext& context = DesignEnvironment::of(this);
    for (const QString& warning : warnings_) {
        // Without a translation function the warning is shown as stored.
        auto* row = new QLabel(context.translateNote ? context.translateNote(warning, context.language) : warning, rows_);
        // QLabel would otherwise guess the format and could read characters such as "<" in a
        // warning as markup.
        row->setTextFormat(Qt::PlainText);
        row->setWordWrap(true);
        row->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->setFont(AppFont::font(AppFont::TextStyle::caption));
        colourText(row, ThemeSurface::secondaryText());
        rowsLayout_->addWidget(row);
    }
}

void WarningsDisclosure::refreshTitle()
{
    // Tests the stored strings and not the row texts, which may be translated. Whatever does not
    // match counts as a note: five warnings with two matches give title(2, 3).
    const auto unreadable = std::count_if(warnings_.begin(), warnings_.end(), CleanerSupport::isUnreadableWarning);
    titleLabel_->setText(title(unreadable, warnings_.size() - unreadable, DesignEnvironment::of(this).language));
}

bool WarningsDisclosure::event(QEvent* event)
{
    // A disclosure made inside a screen that joins the window later only learns the window's
    // language when it is shown there.
    const auto type = event->type();
    if (type == DesignEnvironment::changeEventType() || type == QEvent::ParentChange || type == QEvent::Show) {
        // The labels keep no untranslated text, so they are made anew from warnings_. Expansion
        // survives because it is held by rows_ and expanded_.
        rebuildRows();
        refreshTitle();
    }
    return QWidget::event(event);
}

bool WarningsDisclosure::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setExpanded(!expanded_);
        // Consumes the release that toggled the rows; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
