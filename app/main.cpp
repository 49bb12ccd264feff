/*
 * Entry point: hands everything, including the exit status, to RunBenri.
 */
#include "startup.h"

int main(int argc, char **argv)
{
    return RunBenri(argc, argv);
}
