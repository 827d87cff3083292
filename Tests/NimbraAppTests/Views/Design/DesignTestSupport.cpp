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

// Counts the events the application delivers while it is installed, and apart those that do more
// than repaint (an endless animation keeps asking for repaints).
class DeliveryCounter : public QObject {
public:
    int count = 0;
    int work = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        ++count;
        if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Paint)
            ++work;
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

// Runs rounds of posted events until two in a row deliver nothing; true when any round delivered
// more than repaints.
bool deliverPosted()
{
    DeliveryCounter counter;
    bool delivered = false;
    int quietRounds = 0;
    for (int round = 0; round < 10'000 && quietRounds < 2; ++round) {
        // Due timers first (a zero-time single shot is due at once), then what is still posted.
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::instance()->installEventFilter(&counter);
        counter.count = 0;
        counter.work = 0;
        QApplication::sendPostedEvents();
        QApplication::instance()->removeEventFilter(&counter);
        delivered = delivered || counter.work != 0;
        quietRounds = counter.count == 0 ? quietRounds + 1 : 0;
    }
    return delivered;
}

} // namespace

void settle() { deliverPosted(); }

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
    for (;;) {
        while (timer.elapsed() - quietSince < quietMilliseconds) {
            if (timer.elapsed() > limitMilliseconds)
                return false;
            waiter.deliver();
            if (anyFiniteAnimationRuns(root))
                quietSince = timer.elapsed();
        }
        // On a loaded machine one pass of the loop can outlast the quiet spell and leave its
        // consequences posted (a reflow, the moves it queued): the spell counts once they are done.
        if (!deliverPosted() && !anyFiniteAnimationRuns(root))
            return true;
        quietSince = timer.elapsed();
    }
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
