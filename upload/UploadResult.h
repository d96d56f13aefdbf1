#pragma once

#include "platform/com/HResult.h"

namespace upload {

// Result codes of the upload engine, carried by UploadException and by failure notices.
// Besides these a request can end with E_ABORT or one of the net::INET_E_ codes.
constexpr com::HRESULT kErrorProtocol = -21547;     // a scheme other than http or https
constexpr com::HRESULT kErrorBadAddress = -21549;   // empty, malformed or without a host
constexpr com::HRESULT kErrorNothingSent = -21550;  // no data, or a package that failed
constexpr com::HRESULT kErrorHttpStatus = -21551;   // the server answered other than 200
constexpr com::HRESULT kErrorTimeOut = -18;         // TimeOut expired before the end

}  // namespace upload
