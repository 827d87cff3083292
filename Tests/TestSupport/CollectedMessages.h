#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

// While it lives, keeps the messages Qt prints whose text contains `containing`; every other
// message goes on to the handler that was in place. One at a time, on the thread that prints.
class CollectedMessages {
public:
    explicit CollectedMessages(QString containing)
    {
        state().containing = std::move(containing);
        state().texts.clear();
        state().previous = qInstallMessageHandler(&collect);
    }
    ~CollectedMessages() { qInstallMessageHandler(state().previous); }
    CollectedMessages(const CollectedMessages&) = delete;
    CollectedMessages& operator=(const CollectedMessages&) = delete;

    [[nodiscard]] QStringList texts() const { return state().texts; }

private:
    struct State {
        QString containing;
        QStringList texts;
        QtMessageHandler previous = nullptr;
    };
    static State& state()
    {
        static State current;
        return current;
    }
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(state().containing))
            state().texts.append(text);
        else if (state().previous)
            state().previous(type, context, text);
    }
};
