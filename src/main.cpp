/*
 * Program entry: hands the command line to kelo::run and returns its status.
 */
#include "lib/run.h"

int main(int argc, char** argv) { return kelo::run(argc, argv); }
