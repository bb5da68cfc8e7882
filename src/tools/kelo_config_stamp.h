#pragma once

namespace kelo {

// kelo-config stamp PROGRAM OUT ... and kelo-config stamped PROGRAM ENTRY; argv[1] is the command.
int stamp_command(int argc, char** argv);
int stamped_command(int argc, char** argv);

}  // namespace kelo
