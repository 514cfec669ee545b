// devserver: the local account and game servers over a sample world, on 127.0.0.1.
#include "tools/devserver/devserver.h"

int main(int argc, char **argv) {
    return devserver::RunProgram(argc, argv);
}
