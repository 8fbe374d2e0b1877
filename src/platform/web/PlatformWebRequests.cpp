// MakeWebRequests on the desktop: libcurl on its worker (see PlatformWebRequests.h).
#include "platform/web/PlatformWebRequests.h"

namespace platform {

std::unique_ptr<IWebRequests> MakeWebRequests(MainThreadPoster post, WebRequestOptions options) {
    return std::make_unique<CurlWebRequests>(std::move(post), options);
}

}  // namespace platform
