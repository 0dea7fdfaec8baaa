// Process entry: hands over to the start-up operation, which ends the process itself.
#include "lib/start.hpp"

int main() { morvellan::start(); }
