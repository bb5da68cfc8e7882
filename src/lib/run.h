#pragma once

namespace kelo {

// The app: parses its compiled-in documents, assembles itself and runs until it quits.
int run(int argc, char** argv);
[[noreturn]] void run_app(int argc, char** argv);

}  // namespace kelo
