#include "draws/draws.h"

int main() {
  draws::RunDrawStatistics();
}
