#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Infrastructure/Preselection/RecordFormats.h"
#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <gtest/gtest.h>

// Every writer a note can name is said in Vietnamese, its own name and its package kept as they are.
TEST(WriterProgramLocalization, EveryKnownWriterIsTranslated)
{
    for (const QString& program : WriterCatalogue::Catalogue::builtIn().programs()) {
        const QString named = program + QStringLiteral(" (some-package)");
        const QString vietnamese = CoreMessageLocalizer::writerProgram(named, AppLanguage::vietnamese);
        EXPECT_FALSE(vietnamese.startsWith(QLatin1String("the "))) << program.toStdString();
        // Its own name, where its kind leaves one ("the desktop's thumbnailers" is all kind).
        const QString ownName = program.startsWith(QLatin1String("the desktop's")) ? QString() : program.section(u' ', -1);
        EXPECT_TRUE(vietnamese.endsWith(ownName + QStringLiteral(" (some-package)"))) << vietnamese.toStdString();
        EXPECT_EQ(CoreMessageLocalizer::writerProgram(named, AppLanguage::english), named);
    }
}

// Every writer of a store known by its format is said in Vietnamese, also in the line of a note that
// names it, its own name kept.
TEST(WriterProgramLocalization, EveryStoreWriterIsTranslatedWhereANoteNamesIt)
{
    for (const QString& program : WriterCatalogue::Catalogue::builtIn().programs()) {
        const QString vietnamese = CoreMessageLocalizer::writerProgram(program, AppLanguage::vietnamese);
        EXPECT_FALSE(vietnamese.startsWith(QLatin1String("the "))) << program.toStdString();
        const QString line = QStringLiteral("Found in mozilla/firefox/x/cache2: rebuilt by %1.").arg(program);
        EXPECT_EQ(CoreMessageLocalizer::translateNote(line, AppLanguage::vietnamese),
                  QStringLiteral("Tìm thấy ở mozilla/firefox/x/cache2: do %1 tạo lại.").arg(vietnamese))
            << program.toStdString();
    }
    EXPECT_EQ(CoreMessageLocalizer::writerProgram(QStringLiteral("the web engine Gecko (Firefox, Thunderbird)"),
                                                  AppLanguage::vietnamese),
              QStringLiteral("bộ máy web Gecko (Firefox, Thunderbird)"));
}

// Every record the judge knows by its format is named in Vietnamese in the line that says so.
TEST(WriterProgramLocalization, EveryRecordKnownByItsFormatIsTranslatedWhereANoteNamesIt)
{
    for (const QString& record : RecordFormats::names()) {
        const QString vietnamese = CoreMessageLocalizer::recordKind(record, AppLanguage::vietnamese);
        EXPECT_NE(vietnamese, record) << record.toStdString();
        EXPECT_EQ(CoreMessageLocalizer::translateNote(QStringLiteral("Found in vim/u: its format shows %1.").arg(record),
                                                      AppLanguage::vietnamese),
                  QStringLiteral("Tìm thấy ở vim/u: định dạng của nó cho thấy %1.").arg(vietnamese))
            << record.toStdString();
    }
}
