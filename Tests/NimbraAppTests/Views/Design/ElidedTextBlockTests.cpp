/*
 * Tests how a long text is broken into a limited number of lines and shortened when it does not
 * fit. The first test calls the static wrapping function with measured widths; the second resizes
 * a real block and checks its height, its shown text and its tooltip. Both register the interface
 * font first, since the results depend on its metrics.
 */
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/ElidedTextBlock.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

const QString moduleList = QStringLiteral("App Caches, Logs, Temp Files, Installers, Large Files, Duplicates, Trash, Artifacts, "
                                       "Xcode, Packages, AI Models, AI Agents, Containers");

} // namespace

TEST(ElidedTextBlock, WrapsUpToItsLineLimitAndElidesTheLastLine)
{
    DesignTest::useInterfaceFont();
    const QFont font = AppFont::font(AppFont::TextStyle::caption);
    const QFontMetrics metrics(font);
    struct Case {
        int width;
        int maximumLines;
        int lines;
        bool elided;
    };
    // The widths derive from the measured text, so the cases do not hang on fixed pixel values.
    const int whole = metrics.horizontalAdvance(moduleList);
    // A third of the width needs four lines, not three, because breaking only at blanks leaves
    // unused room at line ends. With a limit of 5 nothing is lost, while limits of 2 and 1 cut the
    // text off.
    for (const Case& c : {Case{whole + 4, 2, 1, false}, Case{whole / 2 + 60, 2, 2, false}, Case{whole / 3, 2, 2, true},
                          Case{whole / 3, 1, 1, true}, Case{whole / 3, 5, 4, false}}) {
        const QStringList lines = ElidedTextBlock::wrappedLines(moduleList, font, c.width, c.maximumLines);
        ASSERT_EQ(lines.size(), c.lines) << c.width;
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided) << lines.join('|').toStdString();
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width) << line.toStdString();
        if (!c.elided) { // nothing lost: the lines are the text broken at blanks
            EXPECT_EQ(lines.join(QLatin1Char(' ')), moduleList);
        }
    }
}

TEST(ElidedTextBlock, ShowsWhatFitsAndKeepsTheWholeTextAsTooltip)
{
    DesignTest::useInterfaceFont();
    ElidedTextBlock block(2);
    block.setFont(AppFont::font(AppFont::TextStyle::caption));
    block.setFullText(moduleList);
    block.show();
    const int lineHeight = block.fontMetrics().lineSpacing();

    block.resize(180, block.heightForWidth(180));
    EXPECT_EQ(block.heightForWidth(180), 2 * lineHeight);
    EXPECT_TRUE(block.isElided());
    EXPECT_EQ(block.toolTip(), moduleList);
    EXPECT_EQ(block.accessibleName(), moduleList);
    // One newline means two lines, matching the limit given to the block.
    EXPECT_EQ(block.text().count(QLatin1Char('\n')), 1);

    const int wide = block.fontMetrics().horizontalAdvance(moduleList) + 10;
    block.resize(wide, block.heightForWidth(wide));
    EXPECT_EQ(block.heightForWidth(wide), lineHeight);
    EXPECT_FALSE(block.isElided());
    // Once the full text is visible the tooltip has to go away again, not linger from the narrow
    // size.
    EXPECT_TRUE(block.toolTip().isEmpty());
}
