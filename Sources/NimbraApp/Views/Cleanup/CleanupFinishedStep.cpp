/*
 * Builds the last page of the cleanup sheet from a stored copy of the run's report and fills it
 * with text in the current language. Static functions turn the report into headline, figures and
 * count texts without touching any widget. The constructor creates the widgets once with empty
 * labels, and a refresh then writes the texts, at construction and again on each language change.
 * Clicks and Space on the result list end up in one toggle function that changes the list model,
 * while Done calls the callback given at construction.
 */
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Cleanup/CleanupResultListModel.h"
#include "NimbraApp/Views/Cleanup/CleanupResultListModel.h"
#include "NimbraApp/Views/Cleanup/CleanupResultRowView.h"
#include "NimbraApp/Views/Cleanup/CleanupRunSpace.h"
#include "NimbraApp/Views/Cleanup/OutcomeListView.h"
#include "NimbraApp/Views/Cleanup/OutlinedBox.h"
#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using AppFont::TextStyle;

namespace {

qsizetype countOf(const CleanupExecutionReport& report, OutcomeStatus status)
{
    return std::count_if(report.outcomes.begin(), report.outcomes.end(), [status](const auto& o) { return o.status == status; });
}

} // namespace

// The report is moved into report_, so everything after the initializer list has to read the
// member and not the parameter. The localization object is held by reference and has to outlive
// this widget.
CleanupFinishedStep::CleanupFinishedStep(CleanupExecutionReport report, bool movedToTrash, AppLocalization& l10n,
                                         std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), report_(std::move(report)), movedToTrash_(movedToTrash), l10n_(l10n), onDone_(std::move(onDone))
{
    // Has to run before refresh(), which dereferences the labels, the model and the button without
    // null checks.
    build();
    connect(&l10n_, &AppLocalization::languageChanged, this, &CleanupFinishedStep::refresh);
    refresh();
}

bool CleanupFinishedStep::shouldExpandSucceededByDefault(const CleanupExecutionReport& report)
{
    return std::all_of(report.outcomes.begin(), report.outcomes.end(),
                       [](const auto& o) { return o.status == OutcomeStatus::succeeded; });
}

bool CleanupFinishedStep::wasCancelled(const CleanupExecutionReport& report)
{
    // The log is searched only when no outcome is stopped. The match is case-sensitive and only at
    // the start of a line, so "Cancelled by user" counts and "Run Cancelled" does not.
    return countOf(report, OutcomeStatus::stopped) > 0
        || std::any_of(report.logs.begin(), report.logs.end(),
                       [](const QString& line) { return line.startsWith(QLatin1String("Cancelled")); });
}

CleanupFinishedStep::Headline CleanupFinishedStep::headline(const CleanupExecutionReport& report, bool movedToTrash,
                                                            AppLanguage language)
{
    // The order of the checks sets the priority: a stop outranks problems, and problems outrank
    // success. A run with one stopped and two failed items therefore reads "Cleanup stopped".
    if (wasCancelled(report)) {
        return {language.text(QStringLiteral("Cleanup stopped"), QStringLiteral("Đã dừng dọn dẹp")),
                QStringLiteral("stop.circle.fill"), ThemeSurface::secondaryText()};
    }
    if (countOf(report, OutcomeStatus::failed) > 0 || countOf(report, OutcomeStatus::skipped) > 0) {
        return {language.text(QStringLiteral("Finished with problems"), QStringLiteral("Hoàn tất có lưu ý")),
                QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::cautionText()};
    }
    // Reached when nothing was stopped, failed or skipped, which includes a report with no
    // outcomes at all.
    return {CleanupRunSpace::of(report.outcomes).headline(movedToTrash, language), QStringLiteral("checkmark.circle.fill"),
            ThemeSurface::safe()};
}

QString CleanupFinishedStep::changeText(std::int64_t change, AppLanguage language)
{
    // The magnitude is taken without negating, so the most negative count cannot overflow.
    const std::uint64_t magnitude = change < 0 ? std::uint64_t(0) - std::uint64_t(change) : std::uint64_t(change);
    // The most negative count has a magnitude of 2^63, one more than INT64_MAX, so it is shown as
    // INT64_MAX. Other values pass unchanged: for -5 the unsigned subtraction above wraps round to
    // 5.
    const std::int64_t shown = magnitude > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(magnitude);
    // The sign is put in front of an amount that is already non-negative, so it cannot appear
    // twice. A change of zero gets "+".
    return (change < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) + byteText(shown, language);
}

std::array<CleanupFinishedStep::Figure, 3> CleanupFinishedStep::figures(const CleanupExecutionReport& report,
                                                                         AppLanguage language)
{
    // Wrapping subtraction: two extreme readings must not make the change undefined.
    const auto change = std::int64_t(std::uint64_t(report.afterFreeBytes) - std::uint64_t(report.beforeFreeBytes));
    // The order is fixed: refresh() writes entry i into label i, and buildFigures() gives the
    // value at index 2 its heavier font, so the change has to stay last. With 100 bytes free
    // before and 130 after, the change is +30 in the safe color; zero takes that color too, and a
    // loss takes the primary one.
    return {{
        {language.text(QStringLiteral("Free before"), QStringLiteral("Trống trước")), byteText(report.beforeFreeBytes, language),
         ThemeSurface::primaryText(), false},
        {language.text(QStringLiteral("Free after"), QStringLiteral("Trống sau")), byteText(report.afterFreeBytes, language),
         ThemeSurface::primaryText(), false},
        {language.text(QStringLiteral("Change"), QStringLiteral("Thay đổi")), changeText(change, language),
         change >= 0 ? ThemeSurface::safeText() : ThemeSurface::primaryText(), true},
    }};
}

QString CleanupFinishedStep::countsLine(const CleanupExecutionReport& report, AppLanguage language)
{
    // Both languages are built side by side and one is picked at the end, so each part has to be
    // appended to both lists under the same condition.
    const auto [trashed, removed] = CleanupResultListModel::succeededEntries(report);
    const qsizetype stopped = countOf(report, OutcomeStatus::stopped);
    QStringList english;
    QStringList vietnamese;
    if (trashed > 0) {
        english.append(QString::number(trashed) + QStringLiteral(" moved to the Trash"));
        vietnamese.append(QString::number(trashed) + QStringLiteral(" đã đưa vào Thùng rác"));
    }
    // Keeps the line from starting with the skipped count when nothing succeeded. No successes
    // give "0 removed, 0 skipped, 0 failed"; two trashed items and none removed give "2 moved to
    // the Trash, 0 skipped, 0 failed".
    if (removed > 0 || trashed == 0) {
        english.append(QString::number(removed) + QStringLiteral(" removed"));
        vietnamese.append(QString::number(removed) + QStringLiteral(" đã xóa"));
    }
    // Items a stop ended part way are named only when there are any.
    if (stopped > 0) {
        english.append(QString::number(stopped) + QStringLiteral(" stopped"));
        vietnamese.append(QString::number(stopped) + QStringLiteral(" dừng giữa chừng"));
    }
    const QString skipped = QString::number(countOf(report, OutcomeStatus::skipped));
    const QString failed = QString::number(countOf(report, OutcomeStatus::failed));
    english << skipped + QStringLiteral(" skipped") << failed + QStringLiteral(" failed");
    vietnamese << skipped + QStringLiteral(" bỏ qua") << failed + QStringLiteral(" lỗi");
    return language.text(english.join(QStringLiteral(", ")), vietnamese.join(QStringLiteral(", ")));
}

// Only what went to the Trash still takes space: a package, an item the administrator removed and
// anything deleted permanently are gone for good.
bool CleanupFinishedStep::showsTrashNote(const CleanupExecutionReport& report, bool movedToTrash)
{
    // A run that did not use the Trash shows no note whatever its outcomes say, and neither does a
    // report without outcomes.
    return movedToTrash && std::any_of(report.outcomes.begin(), report.outcomes.end(),
                                       [](const CleanupItemOutcome& outcome) { return outcome.wentToTrash(); });
}

void CleanupFinishedStep::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(8);
    // Created without a parent; adding the widgets and nested layouts to this widget's layout
    // makes Qt reparent them, so they are deleted with it.
    headlineSymbol_ = new SymbolView(QString(), QColor(), 22);
    headline->addWidget(headlineSymbol_);
    headline_ = SheetLabel::make(TextStyle::title2, QFont::DemiBold, ThemeSurface::primaryText());
    headline->addWidget(headline_, 1);
    layout->addLayout(headline);
    layout->addWidget(buildFigures());
    counts_ = SheetLabel::make(TextStyle::subheadline, ThemeSurface::secondaryText());
    layout->addWidget(counts_);

    auto* box = new OutlinedBox(12, 1);
    list_ = new OutcomeListView;
    // Tab reaches the list, but a mouse click does not move the keyboard focus to it.
    list_->setFocusPolicy(Qt::TabFocus);
    // The group's initial state is decided here once. refresh() does not set it again, so a
    // language change does not go back to the default.
    model_ = new CleanupResultListModel(report_, shouldExpandSucceededByDefault(report_), l10n_.language(), list_);
    list_->setModel(model_);
    list_->setItemDelegate(new CleanupResultRowView(list_));
    connect(list_, &QAbstractItemView::clicked, this, &CleanupFinishedStep::toggleGroupAt);
    // Lets eventFilter() see the list's key presses before the list handles them itself.
    list_->installEventFilter(this);
    box->setContent(list_);
    layout->addWidget(box, 1);

    layout->addWidget(buildNotes());
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    done_ = new PrimaryGlassButton(QString(), false);
    // An empty callback is allowed; Done then does nothing.
    connect(done_, &QAbstractButton::clicked, this, [this] {
        if (onDone_)
            onDone_();
    });
    bottom->addWidget(done_);
    layout->addLayout(bottom);
}

QWidget* CleanupFinishedStep::buildFigures()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (int i = 0; i < 3; ++i) {
        auto* card = new OutlinedBox(10, 12);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* title = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
        auto* value = SheetLabel::make(TextStyle::title3, i == 2 ? QFont::DemiBold : QFont::Normal, ThemeSurface::primaryText());
        value->setWordWrap(false);
        column->addWidget(title);
        column->addWidget(value);
        card->setContent(content);
        // Both lists grow in loop order, so index i in each belongs to the same card and matches
        // entry i of figures().
        figureTitles_.append(title);
        figureValues_.append(value);
        layout->addWidget(card, 1);
    }
    return row;
}

QWidget* CleanupFinishedStep::buildNotes()
{
    auto* notes = new QWidget;
    auto* column = new QVBoxLayout(notes);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The icon and the text share this container so that refresh() can show or hide them together.
    trashNote_ = new QWidget;
    auto* trashRow = new QHBoxLayout(trashNote_);
    trashRow->setContentsMargins(0, 0, 0, 0);
    trashRow->setSpacing(4);
    trashRow->addWidget(new SymbolView(QStringLiteral("info.circle"), ThemeSurface::primaryText(), 12), 0, Qt::AlignTop);
    trashNoteText_ = SheetLabel::make(TextStyle::caption, ThemeSurface::primaryText());
    trashRow->addWidget(trashNoteText_, 1);
    column->addWidget(trashNote_);
    freeSpace_ = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
    column->addWidget(freeSpace_);
    return notes;
}

// Recomputes all texts from report_ and reads nothing back from the labels, so it can run any
// number of times.
void CleanupFinishedStep::refresh()
{
    const AppLanguage language = l10n_.language();
    const Headline head = headline(report_, movedToTrash_, language);
    headline_->setText(head.title);
    headlineSymbol_->setSymbol(head.symbol, head.tint);
    const auto cards = figures(report_, language);
    for (int i = 0; i < 3; ++i) {
        figureTitles_[i]->setText(cards[size_t(i)].title);
        figureValues_[i]->setText(cards[size_t(i)].value);
        SheetLabel::setColor(figureValues_[i], cards[size_t(i)].color);
        // The parent is the card's content widget, which holds title and value; its accessible
        // name joins both, in the form "Change, +30 bytes".
        figureValues_[i]->parentWidget()->setAccessibleName(cards[size_t(i)].title + QStringLiteral(", ") +
                                                            cards[size_t(i)].value);
    }
    counts_->setText(countsLine(report_, language));
    model_->setLanguage(language);
    // By now the note already has a parent, so making it visible cannot open it as a separate
    // window.
    trashNote_->setVisible(showsTrashNote(report_, movedToTrash_));
    trashNoteText_->setText(
        language.text(QStringLiteral("Items moved to the Trash still use disk space until you empty the Trash."),
                      QStringLiteral("Các mục đưa vào Thùng rác vẫn chiếm dung lượng cho tới khi bạn đổ Thùng rác.")));
    freeSpace_->setText(language.text(
        QStringLiteral("Free space can differ from the size of removed items: a file still open in a running program "
                       "keeps its space until the program closes it."),
        QStringLiteral("Dung lượng trống có thể khác tổng dung lượng các mục đã dọn: tệp còn đang mở trong một chương trình "
                       "vẫn giữ chỗ cho đến khi chương trình đóng nó.")));
    done_->setText(language.text(QStringLiteral("Done"), QStringLiteral("Xong")));
}

bool CleanupFinishedStep::showSucceeded() const
{
    return model_->showSucceeded();
}

// The open or closed state is kept in the model and not copied here, so this setter and a click on
// the group row cannot disagree.
void CleanupFinishedStep::setShowSucceeded(bool show)
{
    model_->setShowSucceeded(show);
}

void CleanupFinishedStep::activateDefault()
{
    // Goes through the button's own clicked signal, so the Return key and a mouse click take the
    // same path to the callback. A disabled button would ignore it.
    done_->click();
}

void CleanupFinishedStep::toggleGroupAt(const QModelIndex& index)
{
    // Space passes the list's current index, which is invalid when no row is current.
    if (!index.isValid())
        return;
    // The group row opens or closes the succeeded items as a whole; any other row is handed to the
    // model to toggle its own details.
    if (model_->kind(index.row()) == CleanupResultListModel::Kind::group)
        setShowSucceeded(!showSucceeded());
    else
        model_->toggleDetails(index.row());
}

// Space on the focused disclosure row (or problem with a tool's output) opens or closes it; Return
// stays Done's.
bool CleanupFinishedStep::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, since only key events may be read as QKeyEvent.
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        toggleGroupAt(list_->currentIndex());
        // Space is consumed even when there was no row to toggle, so the list's own handling of it
        // never runs. Other keys, Return among them, pass on.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
