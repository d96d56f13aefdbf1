/*
 * Names the HRESULT results a request can end with, each built at compile time by
 * com::MakeHResult, so they compare and switch as constants.
 */
#pragma once

#include "platform/com/HResult.h"

namespace net {

// The results a request can end with besides S_OK and E_ABORT, with the values the
// upload engine's error-text table knows.
constexpr com::HRESULT INET_E_INVALID_URL = com::MakeHResult(0x800C0002);
constexpr com::HRESULT INET_E_NO_SESSION = com::MakeHResult(0x800C0003);
// ResultOfCurlCode gives this when libcurl could not connect.
constexpr com::HRESULT INET_E_CANNOT_CONNECT = com::MakeHResult(0x800C0004);
// Given when a host or proxy name could not be resolved.
constexpr com::HRESULT INET_E_RESOURCE_NOT_FOUND = com::MakeHResult(0x800C0005);
constexpr com::HRESULT INET_E_OBJECT_NOT_FOUND = com::MakeHResult(0x800C0006);
constexpr com::HRESULT INET_E_DATA_NOT_AVAILABLE = com::MakeHResult(0x800C0007);
// The result for any libcurl code without its own mapping, and for a body that cannot be rewound
// to be sent again.
constexpr com::HRESULT INET_E_DOWNLOAD_FAILURE = com::MakeHResult(0x800C0008);
// Given for a denied login or an authentication error.
constexpr com::HRESULT INET_E_AUTHENTICATION_REQUIRED = com::MakeHResult(0x800C0009);
constexpr com::HRESULT INET_E_NO_VALID_MEDIA = com::MakeHResult(0x800C000A);
// Both a libcurl timeout and a connection Perform finds quiet past deadConnectionLimit end with
// this.
constexpr com::HRESULT INET_E_CONNECTION_TIMEOUT = com::MakeHResult(0x800C000B);
constexpr com::HRESULT INET_E_INVALID_REQUEST = com::MakeHResult(0x800C000C);
constexpr com::HRESULT INET_E_UNKNOWN_PROTOCOL = com::MakeHResult(0x800C000D);
// Each TLS failure libcurl reports, certificate problems included, maps here.
constexpr com::HRESULT INET_E_SECURITY_PROBLEM = com::MakeHResult(0x800C000E);
constexpr com::HRESULT INET_E_CANNOT_LOAD_DATA = com::MakeHResult(0x800C000F);
constexpr com::HRESULT INET_E_CANNOT_INSTANTIATE_OBJECT = com::MakeHResult(0x800C0010);
constexpr com::HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = com::MakeHResult(0x800C0011);
constexpr com::HRESULT INET_E_QUERYOPTION_UNKNOWN = com::MakeHResult(0x800C0013);
// Given for too many redirects, and by Post for a redirect past maxRedirects, off the web, or from
// https to plain http.
constexpr com::HRESULT INET_E_REDIRECT_FAILED = com::MakeHResult(0x800C0014);
constexpr com::HRESULT INET_E_REDIRECT_TO_DIR = com::MakeHResult(0x800C0015);
constexpr com::HRESULT INET_E_CANNOT_LOCK_REQUEST = com::MakeHResult(0x800C0016);
constexpr com::HRESULT INET_E_TERMINATED_BIND = com::MakeHResult(0x800C0018);
constexpr com::HRESULT INET_E_CODE_DOWNLOAD_DECLINED = com::MakeHResult(0x800C0100);
constexpr com::HRESULT INET_E_RESULT_DISPATCHED = com::MakeHResult(0x800C0200);
constexpr com::HRESULT INET_E_CANNOT_REPLACE_SFP_FILE = com::MakeHResult(0x800C0300);

}  // namespace net
