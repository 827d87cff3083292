#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/ElidedWords.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

} // namespace

// Each case gives the room of the expected text, so the expectation does not hang on the font.
TEST(ElidedWords, ShortensBetweenWholeWordsAndKeepsTheEnding)
{
    DesignTest::useInterfaceFont();
    const QFontMetricsF metrics(AppFont::font(AppFont::TextStyle::caption));
    struct Case {
        const char* text;
        const char* ending;
        const char* expected;
        bool fromStartOnly;
    };
    const Case cases[] = {
        {"Từ ~/Tài liệu/Công việc/Dự án khách hàng lớn · đã xóa 2 năm trước", " · đã xóa 2 năm trước",
         "Từ ~/Tài liệu/… khách hàng lớn · đã xóa 2 năm trước", false},
        {"~/Tài liệu/Công việc/Dự án", "", "~/Tài liệu/…/Dự án", false},
        {"Báo cáo tài chính quý bốn năm nay.pdf", "", "Báo cáo tài … năm nay.pdf", false},
        {"Đổ Thùng rác sẽ xóa vĩnh viễn mục này.", "", "Đổ Thùng rác sẽ xóa…", true},
        {"v153.9.0esr-1~deb12u1 · 14 thg 12, 2026", " · 14 thg 12, 2026", "v153.9.0e… · 14 thg 12, 2026", false},
    };
    for (const Case& c : cases) {
        const QString expected = u(c.expected);
        const qreal width = metrics.horizontalAdvance(expected) + 0.5;
        const QString shown = c.fromStartOnly ? ElidedWords::end(metrics, u(c.text), width)
                                              : ElidedWords::middle(metrics, u(c.text), width, u(c.ending));
        EXPECT_EQ(shown, expected) << c.text;
        EXPECT_EQ(ElidedWords::middle(metrics, u(c.text), metrics.horizontalAdvance(u(c.text))), u(c.text)) << "what fits stays";
    }
    // An ending with no room beside it gives way like the rest.
    const QString line = u("v1.0 · 14 thg 12, 2026");
    const QString narrow = ElidedWords::middle(metrics, line, metrics.horizontalAdvance(u("v1.0 · 14")), u(" · 14 thg 12, 2026"));
    EXPECT_LE(metrics.horizontalAdvance(narrow), metrics.horizontalAdvance(u("v1.0 · 14")));
    EXPECT_TRUE(narrow.startsWith(u("v1.0"))) << narrow.toStdString();
}
