#include "NimbraApp/Views/Design/CategorySearchField.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int fieldMinimumWidth = 160;
constexpr int fieldMaximumWidth = 260;
constexpr int fieldMinimumHeight = 30;

class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolCatalog::paint(painter, QRectF(rect()).adjusted(3, 3, -3, -3), QStringLiteral("xmark.circle.fill"),
                             ThemeSurface::secondaryText());
    }
};

} // namespace

CategorySearchField::CategorySearchField(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto* glass = new SymbolView(QStringLiteral("magnifyingglass"), ThemeSurface::secondaryText(),
                                 AppFont::pixelSize(AppFont::TextStyle::caption) + 2, this);
    row->addWidget(glass);
    editor_ = new QLineEdit(this);
    editor_->setFrame(false);
    editor_->setFont(AppFont::font(AppFont::TextStyle::subheadline));
    editor_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ThemeSurface::primaryText());
    palette.setColor(QPalette::PlaceholderText, ThemeSurface::tertiaryText());
    editor_->setPalette(palette);
    row->addWidget(editor_, 1);
    editor_->installEventFilter(this);
    clear_ = new ClearButton(this);
    QSizePolicy keep = clear_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keep);
    row->addWidget(clear_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumWidth(fieldMinimumWidth);
    setMaximumWidth(fieldMaximumWidth);

    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
        refreshClear();
        Q_EMIT textEdited(text);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        editor_->clear();
        refreshClear();
        Q_EMIT textEdited(QString());
    });
    refreshClear();
}

void CategorySearchField::setText(const QString& text)
{
    if (editor_->text() != text)
        editor_->setText(text);
    refreshClear();
}

QString CategorySearchField::text() const { return editor_->text(); }

void CategorySearchField::setTexts(const QString& placeholder, const QString& clearName)
{
    editor_->setPlaceholderText(placeholder);
    editor_->setAccessibleName(placeholder);
    clear_->setAccessibleName(clearName);
}

void CategorySearchField::refreshClear() { clear_->setVisible(!editor_->text().isEmpty()); }

QSize CategorySearchField::sizeHint() const
{
    return {fieldMaximumWidth, std::max(fieldMinimumHeight, layout()->sizeHint().height())};
}

QSize CategorySearchField::minimumSizeHint() const
{
    return {fieldMinimumWidth, std::max(fieldMinimumHeight, layout()->minimumSize().height())};
}

void CategorySearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(rect()), Qt::white);
    if (editor_->hasFocus()) {
        SurfacePainter::strokeInsideEdge(painter, capsule, rect(), ThemeSurface::accent(), 1.5);
        return;
    }
    const bool strong = DesignEnvironment::of(this).accessibility.increaseContrast;
    SurfacePainter::strokeInsideEdge(painter, capsule, rect(), strong ? ThemeSurface::borderStrong() : ThemeSurface::border(), 1);
}

bool CategorySearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

bool CategorySearchField::event(QEvent* event)
{
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
