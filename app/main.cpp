/*
 * Passes the command line on to runMatrixConsole, whose result becomes the exit code.
 */
#include "app/Startup.h"

int main(int argc, char *argv[])
{
    return runMatrixConsole(argc, argv);
}
