#include "NimbraApp/Shell/NimbraApplication.h"

int main(int argc, char** argv) { return NimbraApplication::run(argc, argv); }
