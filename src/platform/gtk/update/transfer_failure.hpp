// What the user is told when an update transfer fails: curl's outcome as a Turkish text naming
// the server or proxy concerned, never curl's own (English) message.
#pragma once

#include <curl/curl.h>

#include <string>

namespace morvellan::platform {

struct TransferFailure {
  CURLcode code = CURLE_OK;
  long proxy_status = 0;  // the proxy's answer to CONNECT (CURLINFO_HTTP_CONNECTCODE), 0: none
  std::string host;       // the server asked ("localhost:4443")
  std::string proxy;      // the proxy used, "" when none ("127.0.0.1:3128")
};

std::string transfer_failure_text(const TransferFailure& failure);

}  // namespace morvellan::platform
