#include "TestSupport/InputMutator.h"

#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string_view>

// What dpkg-query and apt-get answer reaches the root side as text it must survive, whatever it is.
TEST(HostileInput, ThePackageToolsAnswersTheAdministratorHelperReads)
{
    const QByteArray manifest = "0\tSTOP_SYSTEM_UNIT\t/etc/systemd/system/app.service\n"
                                "0\tREMOVE\t/opt/app\tfolder\t0\t2049:131:folder:1797302473.5:3050705325\n1\tREMOVE_PACKAGE\tdeb\tfoo:amd64\t/usr/share/applications/foo.desktop\n"
                                "0\tPURGE\tfoo\n2\tPURGED_FILE\t/etc/foo.conf\tnone\n";
    const QByteArray owners = "foo:amd64, bar: /usr/share/applications/foo.desktop\ndiversion by x from: /y\n";
    const QByteArray simulated = "NOTE: simulation\nInst x\nRemv foo [1.0]\nRemv foo-plugins:amd64 [1.0] [x]\n";
    const QByteArray conffiles = "foo\n /etc/foo/a.conf 0123\nbar:i386\n\n";
    const QByteArray results = "OK\t0\tremoved\nSKIP\t1\tNot an application launcher.\nERR\t+2\tbusy\tmore\nOK\t-1\n";
    feedMutations({manifest, owners, simulated, conffiles, results}, 3000, [](const QByteArray& text) {
        const std::string_view raw(text.constData(), std::size_t(text.size()));
        (void)PrivilegedHelperCommands::parseOwners(raw, "/usr/share/applications/foo.desktop");
        (void)PrivilegedHelperCommands::parseSimulation(raw);
        (void)PrivilegedHelperCommands::parseConffileOwners(raw);
    });
}
