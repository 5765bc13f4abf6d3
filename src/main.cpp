/*
 * Hands the command line to Execute and exits with its result.
 */
#include "cmd/execute.h"

int main(int argc, char** argv) { return norvik::cmd::Execute(argc, argv); }
