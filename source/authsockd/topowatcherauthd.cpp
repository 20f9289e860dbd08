// topowatcherauthd: the privileged helper program.
#include "RAuthSocketServer.h"

int main(int argc, char** argv) { return RAuthSocketServer::Main(argc, argv); }
