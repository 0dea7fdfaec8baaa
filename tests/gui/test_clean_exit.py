"""How the client ends, as the sanitizer build checks it: started to its windows, it quits through
the menu or on SIGTERM with exit code 0 and nothing on standard error. In the `debug` preset's
build (AddressSanitizer, UBSan, LeakSanitizer) a report of any of them fails these tests: a leak
found at exit makes the exit code LeakSanitizer's and prints the report."""

import signal
import unittest

from harness import EnvTest

# Unoptimised and instrumented, the client takes longer to take everything down.
EXIT_SECONDS = 60


class CleanExit(EnvTest):
    # A sanitizer's report is shown whole.
    maxDiff = None

    def start_with_two_windows(self):
        client, main_window = self.launch_client()
        self.env.panel.wait_for_request("/")
        self.env.panel.wait_for_request("/statik/panel.js")
        # A second window: the end then takes down more than one view, and the spare view that
        # the first new window was made from.
        self.env.key("ctrl+n", window=main_window)
        client.wait_for_window("p-1")
        return client, main_window

    def assert_clean_exit(self, client):
        code = client.wait_for_exit(EXIT_SECONDS)
        self.assertEqual((code, client.stderr()), (0, ""))
        self.assertEqual(client.stdout(), "")

    def test_quit_from_the_menu_ends_cleanly(self):
        client, main_window = self.start_with_two_windows()
        self.env.key("ctrl+q", window=main_window)
        self.assert_clean_exit(client)

    def test_sigterm_ends_cleanly(self):
        client, _ = self.start_with_two_windows()
        client.signal(signal.SIGTERM)
        self.assert_clean_exit(client)


if __name__ == "__main__":
    unittest.main()
