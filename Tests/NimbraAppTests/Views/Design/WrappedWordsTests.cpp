#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/WrappedWords.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

// A note that names an unreadable folder wraps between words and folder names, never inside one
// that fits a line on its own; the widths are measured, so the expectation does not hang on the font.
TEST(WrappedWords, PathsWrapBetweenFolderNames)
{
    DesignTest::useInterfaceFont();
    const QFont font = AppFont::font(AppFont::TextStyle::caption2);
    const QFontMetricsF metrics(font);
    const QString note = QStringLiteral("Size unknown: could not read /home/người dùng/.cache/thumbnail-generator/large/private");
    const qreal width = metrics.horizontalAdvance(QStringLiteral("could not read /home/người ")) + 1;
    const QStringList lines = WrappedWords::lines(font, width, note);
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), note);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QChar last = lines[i].back();
        EXPECT_TRUE(last == u' ' || last == u'/') << lines[i].toStdString();
    }
    EXPECT_LE(WrappedWords::size(font, width, note).width(), std::ceil(width));
    EXPECT_FALSE(lines.filter(QStringLiteral("thumbnail-generator/")).isEmpty()) << "a name keeps its hyphen";
    EXPECT_EQ(WrappedWords::size(font, width, note).height(), lines.size() * metrics.lineSpacing());

    const QString word = QStringLiteral("averyveryverylongfoldernamewithoutanybreak");
    const QStringList broken = WrappedWords::lines(font, metrics.horizontalAdvance(word) / 3, word);
    EXPECT_GE(broken.size(), 3) << "a piece wider than the line is broken inside";
    EXPECT_EQ(broken.join(QString()), word);
    EXPECT_EQ(WrappedWords::lines(font, 1000, QStringLiteral("one\ntwo")), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}
