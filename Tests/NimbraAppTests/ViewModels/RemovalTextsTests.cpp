#include "NimbraAppTests/ViewModels/RemovalTexts.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "TestSupport/InterfaceLanguages.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QSet<QString> plainWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z]{2,}$"));
    QSet<QString> words;
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QString found = match.next().captured(0);
        if (plain.match(found).hasMatch())
            words.insert(found);
    }
    return words;
}

} // namespace

// A Vietnamese screen shows every text a removal can end with in Vietnamese: no word of the
// English sentence is left, only the names and paths it carries.
TEST(RemovalTexts, EveryOneReadsInVietnamese)
{
    const std::vector<RemovalTexts::Text> texts = RemovalTexts::all();
    ASSERT_GT(texts.size(), 100u);
    for (const RemovalTexts::Text& text : texts) {
        const QString vietnamese = CoreMessageLocalizer::translateNote(text.english, vi);
        QSet<QString> english = plainWords(text.english);
        for (const QString& value : text.values)
            english.subtract(plainWords(value));
        const QSet<QString> left = plainWords(vietnamese).intersect(english);
        EXPECT_TRUE(left.isEmpty()) << text.english.toStdString() << "\n  reads " << vietnamese.toStdString();
        EXPECT_EQ(CoreMessageLocalizer::translateNote(text.english, en), text.english);
    }
}
