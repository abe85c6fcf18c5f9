// Entry of the host process: everything happens in app_lib::run.
#include "src/lib.h"

int main(int argc, char** argv) { return app_lib::run(argc, argv); }
