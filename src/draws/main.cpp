#include "draws/command_line.h"
#include "draws/draws.h"

int main(int argc, char** argv) {
  if (argc > 1) return draws::AnswerCommandLine(argc, argv);
  draws::RunDrawStatistics();
}
