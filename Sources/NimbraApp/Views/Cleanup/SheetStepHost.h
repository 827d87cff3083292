#pragma once

#include <QPointer>
#include <QWidget>


// The area of the cleanup sheet that shows one step, filling it from the top-leading corner. A new
// step replaces the old one as a whole. Animated, the new step moves in from the trailing edge
// while it fades in and the old one fades out along AppMotion::fluid; under reduce motion the
// change happens at once. The host owns its steps. GUI thread only.
//
// A fade is a veil of the backdrop colour laid over the step and made more or less opaque: on the
// sheet's solid backdrop that looks exactly like changing the step's opacity, and it leaves alone
// the shadow effects of the buttons inside, which an opacity effect on the step would nest.
class SheetStepHost : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal incomingOffset READ incomingOffset WRITE setIncomingOffset)
public:
    // `backdrop` is the opaque colour behind the steps.
    explicit SheetStepHost(const QColor& backdrop, QWidget* parent = nullptr);

    // Shows `step` (taking ownership) in place of the current one; the old step is deleted once it
    // has faded out, or at once without animation.
    void setStep(QWidget* step, bool animated);
    [[nodiscard]] QWidget* step() const { return current_; }
    // The step that is fading out, or null.
    [[nodiscard]] QWidget* leavingStep() const { return leaving_; }
    // Whether the current step is still fading in.
    [[nodiscard]] bool isFadingIn() const;
    // Lays a still picture of the current step over it: what the step shows now stays on screen,
    // whatever the step changes to underneath, until dropStill(), or as it fades out once replaced.
    void holdStill();
    void dropStill();

    [[nodiscard]] qreal incomingOffset() const { return offset_; }
    void setIncomingOffset(qreal offset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void fadeOut(QWidget* step);
    void fadeIn(QWidget* step);

    QColor backdrop_;
    QPointer<QWidget> current_;
    QPointer<QWidget> leaving_;
    qreal offset_ = 0;
};
