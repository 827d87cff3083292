#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"

#include <gtest/gtest.h>

// Every writer a note can name is said in Vietnamese, its own name and its package kept as they are.
TEST(WriterProgramLocalization, EveryKnownWriterIsTranslated)
{
    for (const QString& program : PackagedDataWriters::programs()) {
        const QString named = program + QStringLiteral(" (some-package)");
        const QString vietnamese = CoreMessageLocalizer::writerProgram(named, AppLanguage::vietnamese);
        EXPECT_FALSE(vietnamese.startsWith(QLatin1String("the "))) << program.toStdString();
        EXPECT_TRUE(vietnamese.endsWith(program.section(u' ', -1) + QStringLiteral(" (some-package)"))) << vietnamese.toStdString();
        EXPECT_EQ(CoreMessageLocalizer::writerProgram(named, AppLanguage::english), named);
    }
}
