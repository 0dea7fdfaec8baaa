// Process entry: hands over to the start-up operation, which ends the process itself.
#include "lib/baslat.hpp"

int main() { morvellan::baslat(); }
