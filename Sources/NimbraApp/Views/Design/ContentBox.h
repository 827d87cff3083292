#pragma once

#include <QWidget>

class QVBoxLayout;

// A box that holds one widget, its content, inside a padding, and is painted again whenever the
// design environment changes (contrast, theme): the base of the boxes that differ only in what they
// paint under their content. GUI thread only.
class ContentBox : public QWidget {
    Q_OBJECT
public:
    // Places `content` in the box (the box takes ownership); replaces any earlier content.
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }

protected:
    ContentBox(int padding, QWidget* parent);
    bool event(QEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};
