/*
 * Hands the command line to MenuBarApplication::run, whose return value becomes the exit status.
 */
#include "NimbraMenuBar/MenuBarApplication.h"

int main(int argc, char** argv) { return MenuBarApplication::run(argc, argv); }
