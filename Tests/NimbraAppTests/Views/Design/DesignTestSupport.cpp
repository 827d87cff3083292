#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/AppFont.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace DesignTest {

void useInterfaceFont()
{
    static const bool registered = AppFont::registerInterfaceFont();
    (void)registered;
}

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

namespace {

bool anyFiniteAnimationRuns(const QWidget& root)
{
    const auto animations = root.findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* animation) {
        return animation->state() != QAbstractAnimation::Stopped && animation->loopCount() != -1;
    });
}

} // namespace

bool settle(QWidget& root, int limitMilliseconds)
{
    // Staggered motion starts one piece after another, so the quiet must last a moment.
    constexpr qint64 quietMilliseconds = 60;
    QElapsedTimer timer;
    timer.start();
    qint64 quietSince = 0;
    while (timer.elapsed() - quietSince < quietMilliseconds) {
        if (timer.elapsed() > limitMilliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (anyFiniteAnimationRuns(root))
            quietSince = timer.elapsed();
    }
    return true;
}

QImage render(QWidget& widget)
{
    widget.ensurePolished();
    widget.show();
    QApplication::processEvents();
    widget.repaint();
    QApplication::processEvents();
    const QPixmap shot = widget.screen()->grabWindow(widget.winId());
    return shot.toImage().convertToFormat(QImage::Format_ARGB32);
}

int colourDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

QColor composite(QColor over, QColor under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a), over.greenF() * a + under.greenF() * (1 - a),
                            over.blueF() * a + under.blueF() * (1 - a), 1.0);
}

} // namespace DesignTest
