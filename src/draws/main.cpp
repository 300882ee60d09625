/*
 * Answers the arguments and exits with that status, or starts the run.
 */
#include "draws/command_line.h"
#include "draws/draws.h"

int main(int argc, char** argv) {
  const auto answer = draws::AnswerArguments(std::span(argv + 1, static_cast<size_t>(argc - 1)));
  if (answer) return draws::WriteAnswer(*answer);
  draws::RunDrawStatistics();
}
