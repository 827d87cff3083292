// A stand-in for an editor holding unsaved work, for the tests that quit an application under a
// real X server: it shows one window; asked to close, it keeps the window open and asks whether to
// save, as editors do. Each step is a line on its standard output, so a test can tell what reached
// it: "ready" once it is set up, "asked to close" for each close event of its window, "asking to
// save" when it shows its question, "question closed" when the question goes without the user's
// answer, "close request <window>" for each close request the X server hands it (to any of its
// windows, its question's too), "ping" for a test's client message of that name. Only an answer to
// its question ends it. A line "cancel" on its standard input closes whatever question it shows,
// as the user's Cancel does.
//
// Options: --minimized shows the window minimised; --hidden shows it, then withdraws it as a tray
// icon's "hide" does; --dialog opens a dialog of its own over the window ("Open"); --hides-on-close
// hides the window when asked to close instead of asking, as a tray application does.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool hasOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Tells the close requests and pings the X server hands over, before Qt acts on them.
class ClientMessages : public QAbstractNativeEventFilter {
public:
    explicit ClientMessages(xcb_connection_t* connection)
        : protocols_(atomNamed(connection, "WM_PROTOCOLS")), deleteWindow_(atomNamed(connection, "WM_DELETE_WINDOW")),
          ping_(atomNamed(connection, "KORVANE_TEST_PING"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == protocols_ && client->data.data32[0] == deleteWindow_)
            say("close request " + std::to_string(client->window));
        else if (client->type == ping_)
            say("ping");
        return false;
    }

private:
    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
    xcb_atom_t ping_;
};

class UnsavedWork : public QPlainTextEdit {
public:
    explicit UnsavedWork(bool hidesOnClose) : hidesOnClose_(hidesOnClose) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        say("asked to close");
        if (answered_) {
            event->accept();
            return;
        }
        event->ignore();
        if (hidesOnClose_) {
            hide();
            return;
        }
        if (question_ != nullptr)
            return;
        question_ = new QMessageBox(QMessageBox::Question, QStringLiteral("Unsaved work"),
                                    QStringLiteral("Save the changes before closing?"),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        connect(question_, &QMessageBox::finished, this, [this](int answer) {
            say("question closed");
            answered_ = answer != QMessageBox::Cancel;
            if (answered_)
                close();
        });
        question_->open();
        say("asking to save");
    }

private:
    bool hidesOnClose_;
    QPointer<QMessageBox> question_;
    bool answered_ = false;
};

// Cancels every question shown when its standard input says "cancel".
void cancelQuestionsOnRequest(QSocketNotifier& input)
{
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&input] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        if (!std::string(buffer, std::size_t(got)).starts_with("cancel"))
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* question = qobject_cast<QDialog*>(widget); question != nullptr && question->isVisible())
                question->reject();
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<ClientMessages> messages;
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr) {
        messages = std::make_unique<ClientMessages>(x11->connection());
        app.installNativeEventFilter(messages.get());
    }
    UnsavedWork window(hasOption(argc, argv, "--hides-on-close"));
    window.setPlainText(QStringLiteral("Work that was never saved."));
    window.resize(480, 320);
    if (hasOption(argc, argv, "--minimized"))
        window.showMinimized();
    else
        window.show();
    if (hasOption(argc, argv, "--hidden"))
        QTimer::singleShot(0, &window, [&window] { window.hide(); });
    if (hasOption(argc, argv, "--dialog")) {
        auto* dialog = new QDialog(&window);
        dialog->setWindowTitle(QStringLiteral("Open"));
        dialog->resize(320, 200);
        QObject::connect(dialog, &QDialog::finished, dialog, [] { say("question closed"); });
        dialog->open();
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    cancelQuestionsOnRequest(input);
    QTimer::singleShot(0, &window, [] { say("ready"); });
    return app.exec();
}
