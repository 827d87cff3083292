// A stand-in for an editor holding unsaved work, for the tests that quit an application under a
// real X server: it shows one window; asked to close, it keeps the window open and asks whether to
// save, as editors do. Each step is a line on its standard output ("shown", "asked to close",
// "asking to save"), so a test can tell what reached it. Only an answer to its question ends it.

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class UnsavedWork : public QPlainTextEdit {
protected:
    void closeEvent(QCloseEvent* event) override
    {
        say("asked to close");
        if (answered_) {
            event->accept();
            return;
        }
        event->ignore();
        if (question_ != nullptr)
            return;
        question_ = new QMessageBox(QMessageBox::Question, QStringLiteral("Unsaved work"),
                                    QStringLiteral("Save the changes before closing?"),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        connect(question_, &QMessageBox::finished, this, [this](int answer) {
            answered_ = answer != QMessageBox::Cancel;
            if (answered_)
                close();
        });
        question_->open();
        say("asking to save");
    }

private:
    QPointer<QMessageBox> question_;
    bool answered_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    UnsavedWork window;
    window.setPlainText(QStringLiteral("Work that was never saved."));
    window.resize(480, 320);
    window.show();
    QTimer::singleShot(0, &window, [] { say("shown"); });
    return app.exec();
}
