// Process entry: hands over to the start-up operation, which ends the process itself.
#include "lib/start.hpp"
#include "platform/update/trial.hpp"

int main(int argc, char** argv) {
  // The updater's own runs of this executable (the probe of a freshly installed version, the
  // watcher of its first start) end here; a start on trial takes its channel first.
  if (auto code = morvellan::platform::run_updater_entry(argc, argv)) return *code;
  morvellan::start();
}
