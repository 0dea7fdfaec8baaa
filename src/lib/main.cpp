// Process entry: hands over to the start-up operation, which ends the process itself.
#include "lib/start.hpp"
#include "platform/update/probe.hpp"

int main(int argc, char** argv) {
  // The updater's probe of a freshly installed version: having loaded is all it has to show.
  if (morvellan::platform::is_probe_run(argc, argv)) return 0;
  morvellan::start();
}
