/*
 * Checks the question asked before a graphical program starts: can Qt run here, and if not, which
 * sentence tells the user why. The answer comes from the arguments and an environment lookup
 * passed in as a function, so the cases give the same result on a machine with or without a
 * display.
 */
#include "NimbraCore/Platform/Desktop/GraphicalSession.h"

#include <QHash>

#include <gtest/gtest.h>

// Without a display, and without a platform Qt was told to use, the program says why in one line
// instead of letting Qt abort.
TEST(GraphicalSession, StartsOnlyWhereQtHasAPlatform)
{
    struct Case {
        QHash<QString, QString> environment;
        QStringList arguments;
        bool starts;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
        {{{"HOME", "/home/u"}}, {QStringLiteral("--show-overview")}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{}, {QStringLiteral("-platform"), QStringLiteral("offscreen")}, true},
    };
    for (const Case& c : cases) {
        // A variable the case leaves out comes back as a null string, one set to "" as an empty
        // one. Neither may count as a display, as the first two cases expect.
        const auto lookup = [&c](const char* name) { return c.environment.value(QString::fromLatin1(name)); };
        const auto reason = GraphicalSession::missingReason(c.arguments, lookup, QStringLiteral("Korvane"), AppLanguage::english);
        EXPECT_EQ(!reason.has_value(), c.starts) << c.environment.keys().join(u',').toStdString();
    }
    const auto none = [](const char*) { return QString(); };
    EXPECT_EQ(GraphicalSession::missingReason({}, none, QStringLiteral("KorvaneMenuBar"), AppLanguage::english),
              QStringLiteral("KorvaneMenuBar needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set. "
                             "Start it from your desktop."));
    EXPECT_TRUE(GraphicalSession::missingReason({}, none, QStringLiteral("Korvane"), AppLanguage::vietnamese)
                    ->startsWith(QStringLiteral("Korvane cần một phiên làm việc đồ họa")));
}
