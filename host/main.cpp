/*
 * Passes the arguments to runHost, whose result becomes the exit status.
 */
#include "startup/host_startup.h"

int main(int argc, char** argv) { return luahelm::startup::runHost(argc, argv); }
