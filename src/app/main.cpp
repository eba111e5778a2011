// The vorbalix program.
#include "app/run.h"

int main(int argc, char** argv) {
  return vorbalix::app::RunProgram(argc, argv);
}
