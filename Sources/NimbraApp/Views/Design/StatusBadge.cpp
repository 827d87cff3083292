/*
 * Draws a capsule with a symbol and a short title, and runs the popup that a caution badge opens.
 * One table of styles feeds the titles, symbols, tooltips and colours, and the static functions
 * work from it without a widget, so a list and a real badge get the same size and drawing. A
 * widget adds its texts, refreshed when its environment or parent changes or it is shown, and the
 * popup state. That state is a flag and a guarded pointer, changed by the open and close methods
 * and by the event filter that notices the popup being dismissed.
 */
#include "NimbraApp/Views/Design/StatusBadge.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WrappingToolTip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The colours are functions rather than values, so they are asked for at each paint.
struct KindStyle {
    const char* titleEn;
    const char* titleVi;
    const char* symbol;
    const QColor& (*text)();
    const QColor& (*fill)();
    const QColor& (*border)();
    const char* tooltipEn; // none for caution: built from the detail
    const char* tooltipVi;
};

// The enum value is the index into the table, so the rows must stay in the order of
// StatusBadge::Kind: locked is 3 and picks the fourth row. A new kind needs a row in the same
// place and a larger array, else at() throws.
const KindStyle& kindStyle(StatusBadge::Kind kind)
{
    using namespace ThemeSurface;
    static const std::array<KindStyle, 5> styles = {{
        {"Safe", "An toàn", "checkmark.shield", safeText, safeSoft, safeBorder,
         "Safe to remove. Rebuilt automatically by the system or your tools if needed.",
         "Xóa an toàn. Hệ thống hoặc công cụ của bạn sẽ tự tạo lại khi cần."},
        {"Caution", "Xem xét", "exclamationmark.triangle.fill", cautionText, cautionSoft, cautionBorder, nullptr, nullptr},
        {"Can't be undone", "Xóa vĩnh viễn", "exclamationmark.octagon.fill", destructiveText, destructiveSoft,
         destructiveBorder, "Permanent deletion. Bypasses Trash and cannot be undone.",
         "Xóa vĩnh viễn. Bỏ qua Thùng rác và không thể hoàn tác."},
        {"Locked", "Đang khóa", "lock.fill", secondaryText, rowHover, border,
         "Shared with another installed app. Kept automatically to avoid breaking it.",
         "Đang dùng chung với ứng dụng khác. Tự động giữ lại để tránh làm hỏng ứng dụng."},
        {"Admin", "Quyền quản trị", "lock.shield.fill", adminTint, adminSoft, adminBorder,
         "Stored outside your home folder. Requires an administrator password to remove.",
         "Nằm ngoài thư mục cá nhân. Cần mật khẩu quản trị viên để xóa."},
    }};
    return styles.at(static_cast<std::size_t>(kind));
}

constexpr qreal badgeHorizontalPadding = 8;
constexpr qreal badgeVerticalPadding = 3;
constexpr qreal badgeSymbolSpacing = 4;

QFont statusBadgeFont() { return AppFont::font(AppFont::TextStyle::caption, QFont::Medium); }

// Rounded up to whole pixels: a font of 11 pixels gives 12.1 and so a side of 13. The font must be
// sized in pixels, since pixelSize() is -1 for one sized in points.
qreal badgeSymbolSide() { return qCeil(statusBadgeFont().pixelSize() * 1.1); }

QString badgeText(const char* en, const char* vi, AppLanguage language)
{
    return language.text(QString::fromUtf8(en), QString::fromUtf8(vi));
}

// Whether an item's note already says one of these (in either language, as notes come translated),
// so that the caution tooltip does not say it a second time.
bool mentionsAny(const QString& note, std::initializer_list<const char*> phrases)
{
    return std::any_of(phrases.begin(), phrases.end(),
                       [&note](const char* phrase) { return note.contains(QString::fromUtf8(phrase), Qt::CaseInsensitive); });
}

} // namespace

StatusBadge::StatusBadge(Kind kind, std::optional<QString> detail, bool isPermanent, QWidget* parent)
    : QWidget(parent), kind_(kind), detail_(std::move(detail)), permanent_(isPermanent)
{
    setFont(statusBadgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (kind_ == Kind::caution)
        setCursor(Qt::PointingHandCursor);
    WrappingToolTip::install(this);
    refreshTexts();
}

// Any level other than caution becomes the safe kind.
StatusBadge::StatusBadge(SafetyLevel safety, std::optional<QString> detail, bool isPermanent, QWidget* parent)
    : StatusBadge(safety == SafetyLevel::caution ? Kind::caution : Kind::safe, std::move(detail), isPermanent, parent)
{
}

QString StatusBadge::title(Kind kind, AppLanguage language) { return badgeText(kindStyle(kind).titleEn, kindStyle(kind).titleVi, language); }

QString StatusBadge::symbol(Kind kind) { return QString::fromLatin1(kindStyle(kind).symbol); }

// For the detail " Old logs. " on an item that is not permanent the result is "Old logs. Review
// before removing. Unchecked by default because ... Moves to Trash by default." The detail gets no
// full stop of its own when it lacks one.
QString StatusBadge::standardCautionTooltip(const std::optional<QString>& detail, bool isPermanent, AppLanguage language)
{
    const QString trimmed = detail.value_or(QString()).trimmed();
    QStringList sentences;
    if (!trimmed.isEmpty())
        sentences << trimmed;
    // The phrases are matched as whole substrings, so the Vietnamese wording with an extra word in
    // the middle needs its own entry.
    if (!mentionsAny(trimmed, {"review before removing", "kiểm tra trước khi xóa", "kiểm tra kỹ trước khi xóa"}))
        sentences << badgeText("Review before removing.", "Kiểm tra trước khi xóa.", language);
    // Returns before the sentences about the default selection and the Trash; the latter would
    // contradict a permanent deletion.
    if (isPermanent) {
        sentences << badgeText("Permanent deletion: bypasses Trash and cannot be undone.",
                               "Xóa vĩnh viễn: bỏ qua Thùng rác và không thể hoàn tác.", language);
        return sentences.join(QLatin1Char(' '));
    }
    sentences << badgeText("Unchecked by default because deleting it may affect personal files, settings, or large re-downloads.",
                           "Được bỏ chọn sẵn vì có thể ảnh hưởng tệp cá nhân, thiết lập hoặc phải tải lại nhiều dữ liệu.",
                           language);
    if (!mentionsAny(trimmed, {"moves to Trash by default", "mặc định đưa vào Thùng rác"}))
        sentences << badgeText("Moves to Trash by default.", "Mặc định đưa vào Thùng rác.", language);
    return sentences.join(QLatin1Char(' '));
}

QString StatusBadge::tooltip(Kind kind, const std::optional<QString>& detail, bool isPermanent, const DesignContext& context)
{
    // Caution must not reach this return, because its tooltip pointers in the table are null.
    if (kind != Kind::caution)
        return badgeText(kindStyle(kind).tooltipEn, kindStyle(kind).tooltipVi, context.language);
    std::optional<QString> shown = detail;
    // Translated before either wording is built, so a custom caution tooltip and the standard one
    // both receive the note in the interface language.
    if (shown && context.translateNote)
        shown = context.translateNote(*shown, context.language);
    if (context.cautionTooltip)
        return context.cautionTooltip(shown, isPermanent, context.language);
    return standardCautionTooltip(shown, isPermanent, context.language);
}

// The title is as wide as its language makes it, so a change of language needs a new layout as
// well as a repaint.
void StatusBadge::refreshTexts()
{
    const DesignContext& context = DesignEnvironment::of(this);
    setToolTip(tooltip(kind_, detail_, permanent_, context));
    setAccessibleName(title(kind_, context.language));
    updateGeometry();
    update();
}

// Adds up the same parts that paint() lays out, so the two must change together. With a symbol of
// 13, a title 30 wide and a text height of 15, the badge is 13 + 4 + 30 + 16 = 63 wide and 15 + 6
// = 21 high.
QSize StatusBadge::idealSize(Kind kind, AppLanguage language)
{
    const QFontMetricsF metrics(statusBadgeFont());
    const qreal width = badgeSymbolSide() + badgeSymbolSpacing + metrics.horizontalAdvance(title(kind, language)) + 2 * badgeHorizontalPadding;
    const qreal height = std::max(metrics.height(), badgeSymbolSide()) + 2 * badgeVerticalPadding;
    return {qCeil(width), qCeil(height)};
}

QSize StatusBadge::sizeHint() const { return idealSize(kind_, DesignEnvironment::of(this).language); }

void StatusBadge::paint(QPainter& painter, const QRectF& bounds, Kind kind, AppLanguage language)
{
    const KindStyle& look = kindStyle(kind);
    const SurfaceShape capsule = SurfaceShape::capsule();
    // The painter may belong to a list that goes on drawing with it, so its pen, font and hints
    // are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule.path(bounds), look.fill());
    SurfacePainter::strokeInsideEdge(painter, capsule, bounds, look.border(), 1.0);

    const qreal side = badgeSymbolSide();
    const qreal left = bounds.left() + badgeHorizontalPadding;
    SymbolCatalog::paint(painter, QRectF(left, bounds.center().y() - side / 2, side, side), symbol(kind), look.text());
    painter.setPen(look.text());
    painter.setFont(statusBadgeFont());
    // The right padding is left inside the text's rectangle: in a badge 63 wide with a symbol of
    // 13, the text starts at 25 and has 38 for a title of 30.
    const QRectF textRect(left + side + badgeSymbolSpacing, bounds.top(), bounds.right() - left - side - badgeSymbolSpacing, bounds.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, title(kind, language));
    painter.restore();
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), kind_, DesignEnvironment::of(this).language);
}

void StatusBadge::activate()
{
    if (kind_ != Kind::caution)
        return;
    if (showCautionPopover_)
        closePopover();
    else
        openPopover();
}

void StatusBadge::openPopover()
{
    // Set before a popup is known to exist. When the environment makes none the flag stays true,
    // and the next activate() goes through closePopover(), which then only clears it.
    showCautionPopover_ = true;
    const DesignContext& context = DesignEnvironment::of(this);
    if (!context.makeCautionPopover)
        return;
    QWidget* popup = context.makeCautionPopover(detail_, permanent_, this);
    if (popup == nullptr)
        return;
    // Reparenting gives the badge ownership of the popup, while the Popup flag keeps it a window
    // of its own. setParent() also hides a widget, so show() has to come later.
    popup->setParent(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The click that dismisses the popup must not reopen it through the badge.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->installEventFilter(this);
    popup->adjustSize();
    // Centred under the badge with a gap of 4: for a badge 60 wide and a popup 200 wide, the popup
    // starts 30 - 100 = -70 from the badge's left edge.
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popup->move(below.x() - popup->width() / 2, below.y() + 4);
    popover_ = popup;
    popup->show();
}

void StatusBadge::closePopover()
{
    showCautionPopover_ = false;
    if (popover_) {
        // Taken off first, so that the Hide event sent by close() does not run eventFilter() and
        // clear popover_ in the middle of this call.
        popover_->removeEventFilter(this);
        popover_->close();
    }
    popover_ = nullptr;
}

// Handles a popup that goes away by itself, such as through a click outside it, and brings the
// flag back in step so that the next press opens it again.
bool StatusBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == popover_ && event->type() == QEvent::Hide) {
        showCautionPopover_ = false;
        popover_->removeEventFilter(this);
        // Deferred because the popup is still delivering this very event. It also covers a popup
        // that is hidden without being closed, where WA_DeleteOnClose does nothing; a second
        // deferred delete is harmless.
        popover_->deleteLater();
        popover_ = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

// Acting on the press, like a menu button: the press that dismisses an open popup is swallowed
// by it, so the badge cannot reopen what that click closed.
void StatusBadge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        activate();
    // The base handler ignores the press, so it travels on to the parent widget, for caution
    // badges too.
    QWidget::mousePressEvent(event);
}

bool StatusBadge::event(QEvent* event)
{
    // A badge made inside a screen that joins the window later learns the window's language when
    // it is shown there.
    const auto type = event->type();
    if (type == DesignEnvironment::changeEventType() || type == QEvent::ParentChange || type == QEvent::Show)
        refreshTexts();
    return QWidget::event(event);
}
