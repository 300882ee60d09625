/*
 * Answers the arguments and returns that status, or starts the run, which ends the process itself.
 */
#include "draws/command_line.h"
#include "draws/draws.h"

int main(int argc, char** argv) {
  if (!draws::ArgumentsRunTheProgram(std::span(argv + 1, static_cast<size_t>(argc - 1)))) {
    return draws::AnswerCommandLine(argc, argv);
  }
  draws::RunDrawStatistics();
}
