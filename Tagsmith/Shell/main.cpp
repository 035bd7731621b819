/*
 * Tunes the allocator first, then lets TagsmithApp::main give the exit code.
 */
#include "Tagsmith/Shell/TagsmithApp.h"

#include "Core/Allocator.h"

int main(int argc, char** argv)
{
    VodudAde::Allocator::tuneForPageStreams();
    return Tagsmith::TagsmithApp::main(argc, argv);
}
