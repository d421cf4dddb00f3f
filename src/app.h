#pragma once

// The whole program: prepares the toolkit, keeps a second copy away, builds and starts the
// components, and runs the event loop. Returns the process exit code.
namespace app {
int main(int argc, char* argv[]);
}
