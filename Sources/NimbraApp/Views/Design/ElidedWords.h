#pragma once

#include <QFontMetricsF>
#include <QString>

// Shortening a one-line text to a width without cutting a word or a folder's name: the text keeps
// whole pieces from its start and its end (a piece ends after a space or a "/") around an ellipsis,
// so "Báo cáo tài chính quý bốn năm nay.pdf" becomes "Báo cáo tài … năm nay.pdf" and a folder
// "~/Tài liệu/Công việc/Dự án" becomes "~/Tài liệu/…/Dự án". A text with no piece that fits (one
// long word) is elided at its end as Qt does. A kept ending (say " · 3 days ago") is never
// shortened while it fits on its own; only the text before it gives way. Pure; GUI thread (font
// metrics).
namespace ElidedWords {

[[nodiscard]] QString middle(const QFontMetricsF& metrics, const QString& text, qreal width,
                             const QString& keptEnding = {});
// The same keeping whole pieces from the start only, for a sentence that reads from its start.
[[nodiscard]] QString end(const QFontMetricsF& metrics, const QString& text, qreal width);

} // namespace ElidedWords
