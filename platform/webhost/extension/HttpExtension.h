#pragma once

// The interface between a web server and the extension libraries it loads.
//
// An extension is a shared library with three C entry points. The server calls GetExtensionVersion
// once after loading it, HttpExtensionProc once for every request it routes to it, and
// TerminateExtension once before unloading it. Everything the extension learns about a request, and
// everything it sends back, goes through the control block that the server passes to
// HttpExtensionProc: a few request fields filled in up front and four call-backs into the server.
//
// The names and numeric values are the interface's published ones, so that an extension written
// against the interface's documentation builds unchanged; the integer types are fixed-width so that
// the layout does not depend on the platform's idea of a "long".

#include <cstdint>

extern "C" {

using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using HCONN = void*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// The version of the interface itself that a server or extension implements: major in the high word,
// minor in the low word.
constexpr DWORD HSE_VERSION_MAJOR = 2;
constexpr DWORD HSE_VERSION_MINOR = 0;
constexpr DWORD HSE_VERSION = (HSE_VERSION_MAJOR << 16) | HSE_VERSION_MINOR;

// Room for the extension's description, terminating zero included.
constexpr DWORD HSE_MAX_EXT_DLL_NAME_LEN = 256;
// Room for the text an extension may leave for the server's log, terminating zero included.
constexpr DWORD HSE_LOG_BUFFER_LEN = 80;

// What HttpExtensionProc returns.
constexpr DWORD HSE_STATUS_SUCCESS = 1; // the request is complete
// HSE_STATUS_PENDING: the extension goes on with the request and will send DONE_WITH_SESSION.
// Until then it may call WriteClient, ReadClient, GetServerVariable and ServerSupportFunction from
// any thread of its own, one call at a time, however long after HttpExtensionProc returned (a long
// poll): the server holds no thread for the request meanwhile, only its connection.
constexpr DWORD HSE_STATUS_PENDING = 3;
constexpr DWORD HSE_STATUS_ERROR = 4; // the request failed; the server closes the connection

// The requests of ServerSupportFunction that this system uses.
//
// HSE_REQ_SEND_RESPONSE_HEADER: lpvBuffer is the status text ("200 OK"), lpdwDataType the header
// lines, each ended by CR LF and the block by an empty line; either may be null (status "200 OK",
// no headers). The body follows through WriteClient.
constexpr DWORD HSE_REQ_SEND_RESPONSE_HEADER = 3;
// HSE_REQ_DONE_WITH_SESSION: a request for which HttpExtensionProc returned HSE_STATUS_PENDING is
// complete. The extension must not touch the control block afterwards.
constexpr DWORD HSE_REQ_DONE_WITH_SESSION = 4;

// Filled in by the extension in GetExtensionVersion.
struct HSE_VERSION_INFO {
    DWORD dwExtensionVersion; // the interface version it was written for
    char lpszExtensionDesc[HSE_MAX_EXT_DLL_NAME_LEN]; // a zero-terminated description, ANSI text
};

struct EXTENSION_CONTROL_BLOCK {
    DWORD cbSize; // size of this structure
    DWORD dwVersion; // the interface version the server implements
    HCONN ConnID; // the server's handle of this request; the first argument of every call-back

    DWORD dwHttpStatusCode; // the status the extension reports for the server's log
    char lpszLogData[HSE_LOG_BUFFER_LEN]; // text the extension may leave for the server's log

    char* lpszMethod; // "GET", "POST", ...
    char* lpszQueryString; // what follows '?' in the URL, without it
    char* lpszPathInfo; // the decoded path of the URL
    char* lpszPathTranslated; // the path mapped to the file system; empty where nothing is mapped

    DWORD cbTotalBytes; // length of the request body (0xFFFFFFFF: not known in advance)
    DWORD cbAvailable; // how much of the body lpbData already holds
    std::uint8_t* lpbData; // the first cbAvailable bytes of the body; ReadClient gives the rest
    char* lpszContentType; // the request's Content-Type, empty if none

    // Copies a server variable (REQUEST_METHOD, PATH_INFO, QUERY_STRING, CONTENT_TYPE, CONTENT_LENGTH,
    // SERVER_PORT, REMOTE_ADDR, URL, ALL_HTTP, HTTP_<NAME> for any request header, ...) with its
    // terminating zero into lpvBuffer and sets *lpdwSize to the bytes copied. FALSE with *lpdwSize
    // set to the size needed when the buffer is too small; FALSE with *lpdwSize 0 when there is no
    // such variable.
    BOOL (*GetServerVariable)(HCONN hConn, const char* lpszVariableName, void* lpvBuffer, DWORD* lpdwSize);

    // Sends *lpdwBytes bytes of response body; sets *lpdwBytes to the bytes taken.
    BOOL (*WriteClient)(HCONN ConnID, const void* Buffer, DWORD* lpdwBytes, DWORD dwReserved);

    // Reads up to *lpdwSize bytes of the request body beyond lpbData; sets *lpdwSize to the bytes read,
    // 0 at the end of the body.
    BOOL (*ReadClient)(HCONN ConnID, void* lpvBuffer, DWORD* lpdwSize);

    // Asks the server for one of the HSE_REQ_* services above.
    BOOL(*ServerSupportFunction)
    (HCONN hConn, DWORD dwHSERequest, void* lpvBuffer, DWORD* lpdwSize, DWORD* lpdwDataType);
};

// The three entry points, as the server resolves them by name.
using PFN_GETEXTENSIONVERSION = BOOL (*)(HSE_VERSION_INFO* pVer);
using PFN_HTTPEXTENSIONPROC = DWORD (*)(EXTENSION_CONTROL_BLOCK* pECB);
using PFN_TERMINATEEXTENSION = BOOL (*)(DWORD dwFlags);

// The flag that TerminateExtension receives: the server unloads the extension whatever it answers.
constexpr DWORD HSE_TERM_MUST_UNLOAD = 1;

} // extern "C"
