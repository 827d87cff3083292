#pragma once

#include "NimbraApp/ViewModels/Engines.h"
#include "TestSupport/FixtureHome.h"

// The program's engines over a fixture home, for a test to replace the engines it examines: the
// others remove into `trash` (nowhere by default), and their temporary and system folders are the
// fixture's "sys/tmp" and "sys".
inline Engines fixtureEngines(FixtureHome& fixture, const FileURL& home, TrashFunction trash = [](const FileURL&) {})
{
    return Engines::live({home, std::move(trash), fixture.folder(QStringLiteral("sys/tmp")), fixture.url("sys"), {}, {}});
}
