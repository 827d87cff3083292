#pragma once

#include <QByteArray>

#include <vector>

// Seeds for the mutation tests of both sides of an administrator removal: a plan as the user side
// writes it, and what apt-get and the helper answer (and dpkg's records, as text). The user side's
// suite feeds them to the plan and outcome readers, the helper's suite to its reader of apt's answer.
inline std::vector<QByteArray> privilegedPlanSamples()
{
    return {
        "0\tSTOP_SYSTEM_UNIT\t/etc/systemd/system/app.service\n"
        "0\tREMOVE\t/opt/app\tfolder\t0\t2049:131:folder:1797302473.5:3050705325\n"
        "1\tREMOVE_PACKAGE\tdeb\tfoo:amd64\t/usr/share/applications/foo.desktop\n"
        "0\tPURGE\tfoo\n2\tPURGED_FILE\t/etc/foo.conf\tnone\n",
        "foo:amd64, bar: /usr/share/applications/foo.desktop\ndiversion by x from: /y\n",
        "NOTE: simulation\nInst x\nRemv foo [1.0]\nRemv foo-plugins:amd64 [1.0] [x]\n",
        "foo\n /etc/foo/a.conf 0123\nbar:i386\n\n",
        "OK\t0\tremoved\nSKIP\t1\tNot an application launcher.\nERR\t+2\tbusy\tmore\nOK\t-1\n",
    };
}
