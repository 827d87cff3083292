/*
 * Restyles the inherited search field: the constructor changes the layout and clear button that
 * the base class has built, and paintEvent draws its own background and outline. The two width
 * limits serve both as the widget's hard bounds and as input to the size hints.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerSearchField.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>

UninstallerSearchField::UninstallerSearchField(int minimumWidth, int maximumWidth, QWidget* parent)
    : CategorySearchField(parent), minimumWidth_(minimumWidth), maximumWidth_(maximumWidth)
{
    layout()->setContentsMargins(10, 6, 10, 6);
    layout()->setSpacing(8);
    clearButton()->setFixedSize(16, 16);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString UninstallerSearchField::clearName(AppLanguage language)
{
    return language.text(QStringLiteral("Clear search"), QStringLiteral("Xóa tìm kiếm"));
}

void UninstallerSearchField::setPrompt(const QString& prompt, AppLanguage language)
{
    setTexts(prompt, clearName(language));
}

QSize UninstallerSearchField::sizeHint() const
{
    const int height = layout()->sizeHint().height();
    // The preferred width is 240, moved into the allowed range. A minimum of 300 gives 300 and a
    // maximum of 200 gives 200; if the two limits conflict, the maximum wins.
    return {std::min(maximumWidth_, std::max(minimumWidth_, 240)), height};
}

QSize UninstallerSearchField::minimumSizeHint() const { return {minimumWidth_, layout()->minimumSize().height()}; }

void UninstallerSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(10);
    painter.fillPath(shape.path(rect()), Qt::white);
    // The focus outline replaces the normal border. It is 1.5 wide whatever the contrast setting,
    // so the lookup below is skipped.
    if (editor()->hasFocus()) {
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), ThemeSurface::accent(), 1.5);
        return;
    }
    const bool increased = UninstallerLook::increasedContrast(this);
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), UninstallerLook::borderColor(increased),
                                     UninstallerLook::borderWidth(increased));
}
