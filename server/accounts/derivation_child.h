#pragma once

namespace server {

// The deriving child's whole life: answers the server's requests on standard input and output
// until end of file (the server's end closed), then returns the exit code. Ignores SIGINT and
// SIGTERM, which reach the whole process group or service: the server handles them, lets the
// work under way end, and the child ends with it.
int servePasswordDerivations();

} // namespace server
