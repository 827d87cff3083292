/*
 * Builds the details panel once, from a copy of the row's model, as a column of labelled texts, an
 * optional caution note and a footer bar with the actions. Afterwards only two things change: the
 * copy pill, which refreshCopyAction derives from copied_, and the outlines, which applyContrast
 * derives from the accessibility settings. Copying sets copied_ and starts a timer that clears it
 * again. Showing the file is left to the callback given at construction.
 */
#include "NimbraApp/Views/Category/CandidateRowExpandedDetailView.h"

#include "NimbraApp/Views/Category/CautionExpandedDetailNote.h"
#include "NimbraApp/Views/Category/CompactActionPill.h"
#include "NimbraApp/Views/Category/SelectableText.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FittingLayout.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Puts a small heading above the text and returns the box holding both. The text may come without
// a parent: the box becomes its parent and deletes it.
QWidget* field(const QString& label, SelectableText* text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new StyledLabel(AppFont::TextStyle::caption2, QFont::DemiBold, ThemeSurface::tertiaryText(), box);
    title->setLetterSpacing(0.5);
    title->setFullText(label);
    column->addWidget(title);
    text->setParent(box);
    column->addWidget(text);
    return box;
}

QString copyTitle(AppLanguage language) { return language.text(QStringLiteral("Copy Path"), QStringLiteral("Sao chép đường dẫn")); }
QString copiedTitle(AppLanguage language) { return language.text(QStringLiteral("Copied"), QStringLiteral("Đã chép")); }

} // namespace

// The optional parts are left out rather than hidden, so details_, cautionNote_ and reveal_ stay
// null when the model has nothing for them, and later code has to test for that.
CandidateRowExpandedDetailView::CandidateRowExpandedDetailView(const CandidateRowModel& model, AppLanguage language,
                                                               std::function<void()> onReveal, QWidget* parent)
    : RoundedBox(8, QMargins(12, 10, 12, 10), 8, parent), model_(model), language_(language), onReveal_(std::move(onReveal)),
      resetTimer_(new QTimer(this))
{
    // Single shot, because the confirmation ends once per copy; a repeating timer would go on
    // refreshing the pill.
    resetTimer_->setSingleShot(true);
    resetTimer_->setInterval(confirmationMilliseconds);
    connect(resetTimer_, &QTimer::timeout, this, [this] {
        copied_ = false;
        refreshCopyAction();
    });

    path_ = new SelectableText(AppFont::monospacedCaption(), ThemeSurface::primaryText());
    path_->setPlainContent(model_.fullPath);
    column()->addWidget(field(language.text(QStringLiteral("PATH"), QStringLiteral("ĐƯỜNG DẪN")), path_, this));
    if (model_.expandedSubtitle) {
        details_ = new SelectableText(AppFont::font(AppFont::TextStyle::caption), ThemeSurface::primaryText());
        details_->setPlainContent(*model_.expandedSubtitle);
        // The same subtitle gets another heading for items in the trash, where it tells the place
        // they came from.
        const QString label = model_.item.category == CleanupCategoryKind::trash
                                  ? language.text(QStringLiteral("ORIGINAL LOCATION"), QStringLiteral("VỊ TRÍ BAN ĐẦU"))
                                  : language.text(QStringLiteral("DETAILS"), QStringLiteral("CHI TIẾT"));
        column()->addWidget(field(label, details_, this));
    }
    if (model_.item.safety == SafetyLevel::caution) {
        // The footer below names the removal method: the note need not say it too.
        cautionNote_ = new CautionExpandedDetailNote(model_.item.warningNote, model_.item.deletionMethod != DeletionMethod::trash,
                                                     language, this, {model_.removalMethodLabel});
        column()->addWidget(cautionNote_);
    }

    auto* footerBar = new QWidget(this);
    // Gives two arrangements: text and actions on one row with a flexible gap between them, or the
    // actions on a row below the text. The entries refer to the widgets by index, so the footer
    // text has to be added before the actions.
    auto* fitting = new FittingLayout({{{FittingLayout::Entry::item(0), FittingLayout::Entry::flexible(8), FittingLayout::Entry::item(1)}}, 12, 0},
                                      {{{FittingLayout::Entry::item(0)}, {FittingLayout::Entry::item(1)}}, 0, 8}, footerBar);
    fitting->setContentsMargins(0, 2, 0, 0);
    footer_ = new StyledLabel(AppFont::TextStyle::caption2, QFont::Normal, ThemeSurface::secondaryText(), footerBar);
    footer_->setWrapping(true);
    footer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    footer_->setFullText(footer(model_, language));
    auto* actions = new QWidget(footerBar);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    copy_ = new CompactActionPill(actions);
    // Room is kept for both titles, so the pill does not change its width, and push its neighbour,
    // when the confirmation appears and goes.
    copy_->reserveWidthFor({copyTitle(language), copiedTitle(language)});
    connect(copy_, &QAbstractButton::clicked, this, &CandidateRowExpandedDetailView::copyPath);
    actionRow->addWidget(copy_);
    if (model_.canRevealInFinder) {
        reveal_ = new CompactActionPill(actions);
        reveal_->setContent(QStringLiteral("folder"), language.text(QStringLiteral("Show in File Manager"), QStringLiteral("Hiện trong trình quản lý tệp")),
                            ThemeSurface::primaryText());
        connect(reveal_, &QAbstractButton::clicked, this, [this] {
            // The callback may be empty, and calling an empty std::function throws.
            if (onReveal_)
                onReveal_();
        });
        actionRow->addWidget(reveal_);
    }
    fitting->addWidget(footer_);
    fitting->addWidget(actions);
    column()->addWidget(footerBar);

    // The texts wrap, so the panel's height depends on its width, and the size policy has to say
    // so.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // These two come last, as both use copy_ without a check and applyContrast must also reach
    // reveal_ if there is one.
    refreshCopyAction();
    applyContrast();
}

// With a date text D and a removal label R the result is "Modified D · R", or "Deleted D · R" for
// trash items. Without a date it is R alone, with no separator.
QString CandidateRowExpandedDetailView::footer(const CandidateRowModel& model, AppLanguage language)
{
    if (!model.modifiedFullText)
        return model.removalMethodLabel;
    const QString when = model.item.category == CleanupCategoryKind::trash
                             ? language.text(QStringLiteral("Deleted "), QStringLiteral("Đã xóa "))
                             : language.text(QStringLiteral("Modified "), QStringLiteral("Sửa đổi "));
    return when + *model.modifiedFullText + QStringLiteral(" \u00B7 ") + model.removalMethodLabel;
}

// The timer is a child of the panel: collapsing the row deletes the panel and its pending reset.
void CandidateRowExpandedDetailView::copyPath()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(model_.fullPath);
    copied_ = true;
    // Starting a running timer begins its interval anew: after a second copy at 1.0 s the
    // confirmation goes at 2.5 s, not at 1.5 s.
    resetTimer_->start();
    refreshCopyAction();
}

// Sets symbol, title and colour together from copied_, so it has to be called after each change of
// that flag.
void CandidateRowExpandedDetailView::refreshCopyAction()
{
    if (copied_)
        copy_->setContent(QStringLiteral("checkmark"), copiedTitle(language_), ThemeSurface::safeText());
    else
        copy_->setContent(QStringLiteral("doc.on.doc"), copyTitle(language_), ThemeSurface::primaryText());
}

void CandidateRowExpandedDetailView::applyContrast()
{
    const bool strong = DesignEnvironment::of(this).accessibility.increaseContrast;
    const QColor outline = strong ? ThemeSurface::borderStrong() : ThemeSurface::border();
    const qreal width = strong ? 1.5 : 1.0;
    setColours(ThemeSurface::cardSubtleFill(), outline, width);
    copy_->setOutline(outline, width);
    if (reveal_ != nullptr)
        reveal_->setOutline(outline, width);
}

QString CandidateRowExpandedDetailView::pathText() const { return path_->plainContent(); }

// No value means that the panel has no such field, which differs from a field with an empty text.
std::optional<QString> CandidateRowExpandedDetailView::detailsText() const
{
    if (details_ == nullptr)
        return std::nullopt;
    return details_->plainContent();
}

QString CandidateRowExpandedDetailView::footerText() const { return footer_->fullText(); }

// Asks the layout for the total, which includes its margins, so the result is the height of the
// whole panel for that width.
int CandidateRowExpandedDetailView::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// The panel moves between its row's host and the view, so a new parent counts like a change of the
// design settings and the outlines are set again. The base class still gets each event.
bool CandidateRowExpandedDetailView::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyContrast();
    return RoundedBox::event(event);
}
