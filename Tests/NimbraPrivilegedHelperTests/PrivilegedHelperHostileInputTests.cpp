#include "TestSupport/InputMutator.h"
#include "TestSupport/PrivilegedPlanSamples.h"

#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string_view>

// What apt-get answers reaches the root side as text it must survive, whatever it is.
TEST(HostileInput, ThePackageToolsAnswersTheAdministratorHelperReads)
{
    feedMutations(privilegedPlanSamples(), 3000, [](const QByteArray& text) {
        const std::string_view raw(text.constData(), std::size_t(text.size()));
        (void)AptSimulation::parse(raw);
    });
}
