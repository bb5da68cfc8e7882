#pragma once

namespace kelo {

// The app: parses its compiled-in documents, assembles itself and runs until it quits;
// the process's exit status.
int run(int argc, char** argv);

}  // namespace kelo
