/*
 * Passes the command line to TagsmithApp and returns its exit code.
 */
#include "TagsmithApp.h"

int main(int argc, char** argv)
{
    return Tagsmith::TagsmithApp::main(argc, argv);
}
