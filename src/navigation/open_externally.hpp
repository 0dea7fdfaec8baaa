// What the desktop is handed for an address that goes to another program.
#pragma once

#include <string>
#include <string_view>

namespace morvellan {

// The address as the desktop gets it, from the serialisation of a parsed URL. A "mailto" address
// keeps its address part and only the header fields a mail program fills in from it ("to", "cc",
// "bcc", "subject", "body", in any case), each as written, escapes and all, in their order; any
// other field ("attach" and "attachment", which some mail programs take for local files to send,
// or one they don't know) and the fragment are dropped. Every other address is returned as it is.
// Pure; any thread.
std::string desktop_address(std::string_view href);

}  // namespace morvellan
