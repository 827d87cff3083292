#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/AppFont.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace DesignTest {

void useInterfaceFont()
{
    static const bool registered = AppFont::registerInterfaceFont();
    (void)registered;
}

namespace {

// Delivers what is due, then sleeps until the next event. The heartbeat bounds the sleep, so the
// caller looks at the clock and the screen at least that often without spinning the processor,
// which the other tests running beside it need.
class EventWaiter {
public:
    EventWaiter() { heartbeat_.start(10); }

    void deliver() { QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

private:
    QTimer heartbeat_;
};

} // namespace

void spin(int milliseconds)
{
    EventWaiter waiter;
    QElapsedTimer timer;
    timer.start();
    do {
        waiter.deliver();
    } while (timer.elapsed() < milliseconds);
}

namespace {

// Counts the events the application delivers while it is installed.
class DeliveryCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count;
        return false;
    }
};

bool anyFiniteAnimationRuns(const QWidget& root)
{
    const auto animations = root.findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* animation) {
        return animation->state() != QAbstractAnimation::Stopped && animation->loopCount() != -1;
    });
}

} // namespace

void settle()
{
    DeliveryCounter counter;
    int quietRounds = 0;
    for (int round = 0; round < 10'000 && quietRounds < 2; ++round) {
        // Due timers first (a zero-time single shot is due at once), then what is still posted.
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::instance()->installEventFilter(&counter);
        counter.count = 0;
        QApplication::sendPostedEvents();
        QApplication::instance()->removeEventFilter(&counter);
        quietRounds = counter.count == 0 ? quietRounds + 1 : 0;
    }
}

QString galleryFolder(const QString& scratch)
{
    if (!qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR"))
        return scratch;
    const QString folder = qEnvironmentVariable("KORVANE_GALLERY_DIR");
    QDir().mkpath(folder);
    return folder;
}

bool settle(QWidget& root, int limitMilliseconds)
{
    // Staggered motion starts one piece after another, so the quiet must last a moment.
    constexpr qint64 quietMilliseconds = 60;
    EventWaiter waiter;
    QElapsedTimer timer;
    timer.start();
    qint64 quietSince = 0;
    while (timer.elapsed() - quietSince < quietMilliseconds) {
        if (timer.elapsed() > limitMilliseconds)
            return false;
        waiter.deliver();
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
