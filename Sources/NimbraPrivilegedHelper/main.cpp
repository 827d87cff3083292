#include "NimbraPrivilegedHelper/PrivilegedRemovalHelper.h"

#include <iostream>
#include <sys/stat.h>

// Run as root by pkexec: no application object, no settings, no plugins; everything it does is in
// PrivilegedRemovalHelper.
int main(int argc, char** argv)
{
    ::umask(022);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return PrivilegedRemovalHelper(PrivilegedRemovalHelper::Environment::live()).run(arguments, std::cout, std::cerr);
}
