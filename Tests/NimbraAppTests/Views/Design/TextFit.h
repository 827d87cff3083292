#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

// Finds texts that a window shows cut off. For a label, the text's extent by its font metrics is
// compared with the room the label gives it (a wrapping label needs the height its lines take at
// its width, a one-line label the width of its longest line). A widget that paints one line of its
// own text at its ideal size (pills, capsule buttons, sidebar rows) is cut when it is narrower than
// that size. Any of these is also cut when an ancestor clips it: when part of it lies outside an
// ancestor's rectangle, unless that ancestor is the viewport of a scroll area that shows its scroll
// bar (the rest can be scrolled to). Hidden widgets and empty texts are left out.
namespace TextFit {

struct Cut {
    QString widget; // class and object name
    QString text;
    QString reason;
};

[[nodiscard]] std::vector<Cut> cutTexts(const QWidget& root);
// One line per cut, for a test's failure message.
[[nodiscard]] std::string describe(const std::vector<Cut>& cuts);

} // namespace TextFit
