// The WebView2 SDK includes "EventToken.h"; MinGW-w64 ships the same header as <eventtoken.h>,
// which a case-sensitive file system doesn't find under the SDK's spelling.
#pragma once
#include <eventtoken.h>
