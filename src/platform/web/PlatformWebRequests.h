// MakeWebRequests: this platform's web requests, whichever they are: libcurl on a worker on the
// desktop (CurlWebRequests), the browser's fetch in the web build. Callers that only need to send
// requests make theirs here and never name the implementation.
#pragma once

#include "platform/web/WebRequests.h"

#include <memory>

namespace platform {

std::unique_ptr<IWebRequests> MakeWebRequests(MainThreadPoster post, WebRequestOptions options = {});

}  // namespace platform
