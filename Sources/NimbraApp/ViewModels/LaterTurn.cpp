#include "NimbraApp/ViewModels/LaterTurn.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace {

// Holds one piece of work until its event comes; a child of the receiver, so it goes with it and
// Qt drops its event.
class LaterTurnRunner : public QObject {
public:
    LaterTurnRunner(QObject* receiver, std::function<void()> work) : QObject(receiver), work_(std::move(work)) {}

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return;
        const std::function<void()> work = std::move(work_);
        deleteLater();
        work();
    }

private:
    std::function<void()> work_;
};

} // namespace

void LaterTurn::post(QObject* receiver, std::function<void()> work)
{
    auto* runner = new LaterTurnRunner(receiver, std::move(work));
    QCoreApplication::postEvent(runner, new QEvent(QEvent::User), Qt::LowEventPriority - 1);
}
