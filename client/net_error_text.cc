// The English texts of the engine's network error codes, for the load-error page.
#include <algorithm>
#include <iterator>
#include <string>

#include "client/client_util.h"

namespace client {

namespace {

// A row of the lookup table. As a plain aggregate of an int and a pointer to a string literal, it
// lets the whole table be constexpr. That is what allows IsStrictlyDescending to read the table at
// compile time. Each lookup that finds a row builds a fresh std::string by copying from the
// literal, which has static storage duration.
struct NetErrorText {
  // Zero or negative in every row. No two rows share a code, because the strict-descent check
  // rejects equal neighbours.
  int code;
  // Returned exactly as stored, with the name before the colon and the description after it.
  // Nothing reformats or translates the text.
  const char* text;
};

// In descending order of code.
constexpr NetErrorText kNetErrorTexts[] = {
    {0, "NONE: Error None."},
    {-1, "IO_PENDING: An asynchronous IO operation is not yet complete."},
    {-2, "FAILED: A generic failure occurred."},
    {-3, "ABORTED: An operation was aborted (due to user action)."},
    {-4, "INVALID_ARGUMENT: An argument to the function is incorrect."},
    {-5, "INVALID_HANDLE: The handle or file descriptor is invalid."},
    {-6, "FILE_NOT_FOUND: The file or directory cannot be found."},
    {-7, "TIMED_OUT: An operation timed out."},
    {-8, "FILE_TOO_BIG: The file is too large."},
    {-9, "UNEXPECTED: An unexpected error.  This may be caused by a programming mistake or an "
         "invalid assumption."},
    {-10, "ACCESS_DENIED: Permission to access a resource, other than the network, was denied."},
    {-11, "NOT_IMPLEMENTED: The operation failed because of unimplemented functionality."},
    {-12, "INSUFFICIENT_RESOURCES: There were not enough resources to complete the operation."},
    {-13, "OUT_OF_MEMORY: Memory allocation failed."},
    {-14, "UPLOAD_FILE_CHANGED: The file upload failed because the file's modification time was "
          "different from the expectation."},
    {-15, "SOCKET_NOT_CONNECTED: The socket is not connected."},
    {-16, "FILE_EXISTS: The file already exists."},
    {-17, "FILE_PATH_TOO_LONG: The path or file name is too long."},
    {-18, "FILE_NO_SPACE: Not enough room left on the disk."},
    {-19, "FILE_VIRUS_INFECTED: The file has a virus."},
    {-20, "BLOCKED_BY_CLIENT: The client chose to block the request."},
    {-21, "NETWORK_CHANGED: The network changed."},
    {-22, "BLOCKED_BY_ADMINISTRATOR: The request was blocked by the URL block list configured by "
          "the domain administrator."},
    {-23, "SOCKET_IS_CONNECTED: The socket is already connected."},
    {-25, "UPLOAD_STREAM_REWIND_NOT_SUPPORTED: The upload failed because the upload stream needed "
          "to be re-read, due to a retry or a redirect, but the upload stream doesn't support that "
          "operation."},
    {-26, "CONTEXT_SHUT_DOWN: The request failed because the URLRequestContext is shutting down, "
          "or has been shut down."},
    {-27, "BLOCKED_BY_RESPONSE: The request failed because the response was delivered along with "
          "requirements which are not met ('X-Frame-Options' and 'Content-Security-Policy' "
          "ancestor checks and 'Cross-Origin-Resource-Policy' for instance)."},
    {-29, "CLEARTEXT_NOT_PERMITTED: The request was blocked by system policy disallowing some or "
          "all cleartext requests."},
    {-30, "BLOCKED_BY_CSP: The request was blocked by a Content Security Policy."},
    {-32, "BLOCKED_BY_ORB: The request was blocked by CORB or ORB."},
    {-33, "NETWORK_ACCESS_REVOKED: The request was blocked because it originated from a frame "
          "that has disabled network access."},
    {-100, "CONNECTION_CLOSED: A connection was closed (corresponding to a TCP FIN)."},
    {-101, "CONNECTION_RESET: A connection was reset (corresponding to a TCP RST)."},
    {-102, "CONNECTION_REFUSED: A connection attempt was refused."},
    {-103, "CONNECTION_ABORTED: A connection timed out as a result of not receiving an ACK for "
           "data sent.  This can include a FIN packet that did not get ACK'd."},
    {-104, "CONNECTION_FAILED: A connection attempt failed."},
    {-105, "NAME_NOT_RESOLVED: The host name could not be resolved."},
    {-106, "INTERNET_DISCONNECTED: The Internet connection has been lost."},
    {-107, "SSL_PROTOCOL_ERROR: An SSL protocol error occurred."},
    {-108, "ADDRESS_INVALID: The IP address or port number is invalid (e.g., cannot connect to "
           "the IP address 0 or the port 0)."},
    {-109, "ADDRESS_UNREACHABLE: The IP address is unreachable.  This usually means that there "
           "is no route to the specified host or network."},
    {-110, "SSL_CLIENT_AUTH_CERT_NEEDED: The server requested a client certificate for SSL "
           "client authentication."},
    {-111, "TUNNEL_CONNECTION_FAILED: A tunnel connection through the proxy could not be "
           "established."},
    {-113, "SSL_VERSION_OR_CIPHER_MISMATCH: The client and server don't support a common SSL "
           "protocol version or cipher suite."},
    {-114, "SSL_RENEGOTIATION_REQUESTED: The server requested a renegotiation (rehandshake)."},
    {-115, "PROXY_AUTH_UNSUPPORTED: The proxy requested authentication (for tunnel "
           "establishment) with an unsupported method."},
    {-117, "BAD_SSL_CLIENT_AUTH_CERT: The SSL handshake failed because of a bad or missing "
           "client certificate."},
    {-118, "CONNECTION_TIMED_OUT: A connection attempt timed out."},
    {-119, "HOST_RESOLVER_QUEUE_TOO_LARGE: There are too many pending DNS resolves, so a request "
           "in the queue was aborted."},
    {-120, "SOCKS_CONNECTION_FAILED: Failed establishing a connection to the SOCKS proxy server "
           "for a target host."},
    {-121, "SOCKS_CONNECTION_HOST_UNREACHABLE: The SOCKS proxy server failed establishing "
           "connection to the target host because that host is unreachable."},
    {-122, "ALPN_NEGOTIATION_FAILED: The request to negotiate an alternate protocol failed."},
    {-123, "SSL_NO_RENEGOTIATION: The peer sent an SSL no_renegotiation alert message."},
    {-124, "WINSOCK_UNEXPECTED_WRITTEN_BYTES: Winsock sometimes reports more data written than "
           "passed.  This is probably due to a broken LSP."},
    {-125, "SSL_DECOMPRESSION_FAILURE_ALERT: An SSL peer sent us a fatal decompression_failure "
           "alert. This typically occurs when a peer selects DEFLATE compression in the mistaken "
           "belief that it supports it."},
    {-126, "SSL_BAD_RECORD_MAC_ALERT: An SSL peer sent us a fatal bad_record_mac alert. This has "
           "been observed from servers with buggy DEFLATE support."},
    {-127, "PROXY_AUTH_REQUESTED: The proxy requested authentication (for tunnel "
           "establishment)."},
    {-130, "PROXY_CONNECTION_FAILED: Could not create a connection to the proxy server. An error "
           "occurred either in resolving its name, or in connecting a socket to it. Note that "
           "this does NOT include failures during the actual \"CONNECT\" method of an HTTP "
           "proxy."},
    {-131, "MANDATORY_PROXY_CONFIGURATION_FAILED: A mandatory proxy configuration could not be "
           "used. Currently this means that a mandatory PAC script could not be fetched, parsed "
           "or executed."},
    {-133, "PRECONNECT_MAX_SOCKET_LIMIT: We've hit the max socket limit for the socket pool "
           "while preconnecting.  We don't bother trying to preconnect more sockets."},
    {-134, "SSL_CLIENT_AUTH_PRIVATE_KEY_ACCESS_DENIED: The permission to use the SSL client "
           "certificate's private key was denied."},
    {-135, "SSL_CLIENT_AUTH_CERT_NO_PRIVATE_KEY: The SSL client certificate has no private "
           "key."},
    {-136, "PROXY_CERTIFICATE_INVALID: The certificate presented by the HTTPS Proxy was "
           "invalid."},
    {-137, "NAME_RESOLUTION_FAILED: An error occurred when trying to do a name resolution "
           "(DNS)."},
    {-138, "NETWORK_ACCESS_DENIED: Permission to access the network was denied. This is used to "
           "distinguish errors that were most likely caused by a firewall from other access "
           "denied errors. See also ERR_ACCESS_DENIED."},
    {-139, "TEMPORARILY_THROTTLED: The request throttler module cancelled this request to avoid "
           "DDOS."},
    {-141, "SSL_CLIENT_AUTH_SIGNATURE_FAILED: Failed to sign the CertificateVerify data of an "
           "SSL client auth handshake with the client certificate's private key."},
    {-142, "MSG_TOO_BIG: The message was too large for the transport.  (for example a UDP "
           "message which exceeds size threshold)."},
    {-145, "WS_PROTOCOL_ERROR: Websocket protocol error. Indicates that we are terminating the "
           "connection due to a malformed frame or other protocol violation."},
    {-147, "ADDRESS_IN_USE: Returned when attempting to bind an address that is already in "
           "use."},
    {-150, "SSL_PINNED_KEY_NOT_IN_CERT_CHAIN: The certificate didn't match the built-in public "
           "key pins for the host name."},
    {-151, "CLIENT_AUTH_CERT_TYPE_UNSUPPORTED: Server request for client certificate did not "
           "contain any types we support."},
    {-153, "SSL_DECRYPT_ERROR_ALERT: An SSL peer sent us a fatal decrypt_error alert. This "
           "typically occurs when a peer could not correctly verify a signature (in "
           "CertificateVerify or ServerKeyExchange) or validate a Finished message."},
    {-154, "WS_THROTTLE_QUEUE_TOO_LARGE: here are too many pending WebSocketJob instances, so "
           "the new job was not pushed to the queue."},
    {-156, "SSL_SERVER_CERT_CHANGED: The SSL server certificate changed in a renegotiation."},
    {-159, "SSL_UNRECOGNIZED_NAME_ALERT: The SSL server sent us a fatal unrecognized_name "
           "alert."},
    {-160, "SOCKET_SET_RECEIVE_BUFFER_SIZE_ERROR: Failed to set the socket's receive buffer size "
           "as requested."},
    {-161, "SOCKET_SET_SEND_BUFFER_SIZE_ERROR: Failed to set the socket's send buffer size as "
           "requested."},
    {-162, "SOCKET_RECEIVE_BUFFER_SIZE_UNCHANGEABLE: Failed to set the socket's receive buffer "
           "size as requested, despite success return code from setsockopt."},
    {-163, "SOCKET_SEND_BUFFER_SIZE_UNCHANGEABLE: Failed to set the socket's send buffer size as "
           "requested, despite success return code from setsockopt."},
    {-164, "SSL_CLIENT_AUTH_CERT_BAD_FORMAT: Failed to import a client certificate from the "
           "platform store into the SSL library."},
    {-166, "ICANN_NAME_COLLISION: Resolving a hostname to an IP address list included the IPv4 "
           "address \"127.0.53.53\". This is a special IP address which ICANN has recommended to "
           "indicate there was a name collision, and alert admins to a potential problem."},
    {-167, "SSL_SERVER_CERT_BAD_FORMAT: The SSL server presented a certificate which could not "
           "be decoded"},
    {-168, "CT_STH_PARSING_FAILED: Certificate Transparency: Received a signed tree head that "
           "failed to parse."},
    {-169, "CT_STH_INCOMPLETE: Certificate Transparency: Received a signed tree head whose JSON "
           "parsing was OK but was missing some of the fields."},
    {-170, "UNABLE_TO_REUSE_CONNECTION_FOR_PROXY_AUTH: The attempt to reuse a connection to send "
           "proxy auth credentials failed before the AuthController was used to generate "
           "credentials. The caller should reuse the controller with a new connection. This "
           "error is only used internally by the network stack."},
    {-171, "CT_CONSISTENCY_PROOF_PARSING_FAILED: Certificate Transparency: Failed to parse the "
           "received consistency proof."},
    {-172, "SSL_OBSOLETE_CIPHER: The SSL server required an unsupported cipher suite that has "
           "since been removed."},
    {-173, "WS_UPGRADE: When a WebSocket handshake is done successfully and the connection has "
           "been upgraded, the URLRequest is cancelled with this error code."},
    {-174, "READ_IF_READY_NOT_IMPLEMENTED: Socket ReadIfReady support is not implemented. This "
           "error should not be user visible, because the normal Read() method is used as a "
           "fallback."},
    {-176, "NO_BUFFER_SPACE: No socket buffer space is available."},
    {-177, "SSL_CLIENT_AUTH_NO_COMMON_ALGORITHMS: There were no common signature algorithms "
           "between our client certificate private key and the server's preferences."},
    {-178, "EARLY_DATA_REJECTED: TLS 1.3 early data was rejected by the server. This will be "
           "received before any data is returned from the socket. The request should be retried "
           "with early data disabled."},
    {-179, "WRONG_VERSION_ON_EARLY_DATA: TLS 1.3 early data was offered, but the server "
           "responded with TLS 1.2 or earlier. This is an internal error code to account for a "
           "backwards-compatibility issue with early data and TLS 1.2. It will be received "
           "before any data is returned from the socket. The request should be retried with "
           "early data disabled."},
    {-180, "TLS13_DOWNGRADE_DETECTED: TLS 1.3 was enabled, but a lower version was negotiated "
           "and the server returned a value indicating it supported TLS 1.3. This is part of a "
           "security check in TLS 1.3, but it may also indicate the user is behind a buggy "
           "TLS-terminating proxy which implemented TLS 1.2 incorrectly."},
    {-181, "SSL_KEY_USAGE_INCOMPATIBLE: The server's certificate has a keyUsage extension "
           "incompatible with the negotiated TLS key exchange method."},
    {-182, "INVALID_ECH_CONFIG_LIST: The ECHConfigList fetched over DNS cannot be parsed."},
    {-183, "ECH_NOT_NEGOTIATED: ECH was enabled, but the server was unable to decrypt the "
           "encrypted ClientHello."},
    {-184, "ECH_FALLBACK_CERTIFICATE_INVALID: ECH was enabled, the server was unable to decrypt "
           "the encrypted ClientHello, and additionally did not present a certificate valid for "
           "the public name."},
    {-200, "CERT_COMMON_NAME_INVALID: The server responded with a certificate whose common name "
           "did not match the host name."},
    {-201, "CERT_DATE_INVALID: The server responded with a certificate that, by our clock, "
           "appears to either not yet be valid or to have expired."},
    {-202, "CERT_AUTHORITY_INVALID: The server responded with a certificate that is signed by an "
           "authority we don't trust."},
    {-203, "CERT_CONTAINS_ERRORS: The server responded with a certificate that contains errors. "
           "This error is not recoverable."},
    {-204, "CERT_NO_REVOCATION_MECHANISM: The certificate has no mechanism for determining if it "
           "is revoked.  In effect, this certificate cannot be revoked."},
    {-205, "CERT_UNABLE_TO_CHECK_REVOCATION: Revocation information for the security "
           "certificate for this site is not available."},
    {-206, "CERT_REVOKED: The server responded with a certificate has been revoked."},
    {-207, "CERT_INVALID: The server responded with a certificate that is invalid. This error is "
           "not recoverable."},
    {-208, "CERT_WEAK_SIGNATURE_ALGORITHM: The server responded with a certificate that is "
           "signed using a weak signature algorithm."},
    {-210, "CERT_NON_UNIQUE_NAME: The host name specified in the certificate is not unique."},
    {-211, "CERT_WEAK_KEY: The server responded with a certificate that contains a weak key "
           "(e.g. a too-small RSA key)."},
    {-212, "CERT_NAME_CONSTRAINT_VIOLATION: The certificate claimed DNS names that are in "
           "violation of name constraints."},
    {-213, "CERT_VALIDITY_TOO_LONG: The certificate's validity period is too long."},
    {-214, "CERTIFICATE_TRANSPARENCY_REQUIRED: Certificate Transparency was required for this "
           "connection, but the server did not provide CT information that complied with the "
           "policy."},
    {-217, "CERT_KNOWN_INTERCEPTION_BLOCKED: The certificate is known to be used for "
           "interception by an entity other the device owner."},
    {-220, "CERT_END: The value immediately past the last certificate error code."},
    {-300, "INVALID_URL: The URL is invalid."},
    {-301, "DISALLOWED_URL_SCHEME: The scheme of the URL is disallowed."},
    {-302, "UNKNOWN_URL_SCHEME: The scheme of the URL is unknown."},
    {-303, "INVALID_REDIRECT: Attempting to load an URL resulted in a redirect to an invalid "
           "URL."},
    {-310, "TOO_MANY_REDIRECTS: Attempting to load an URL resulted in too many redirects."},
    {-311, "UNSAFE_REDIRECT: Attempting to load an URL resulted in an unsafe redirect (e.g., a "
           "redirect to file:// is considered unsafe)."},
    {-312, "UNSAFE_PORT: Attempting to load an URL with an unsafe port number.  These are port "
           "numbers that correspond to services, which are not robust to spurious input that may "
           "be constructed as a result of an allowed web construct (e.g., HTTP looks a lot like "
           "SMTP, so form submission to port 25 is denied)."},
    {-320, "INVALID_RESPONSE: The server's response was invalid."},
    {-321, "INVALID_CHUNKED_ENCODING: Error in chunked transfer encoding."},
    {-322, "METHOD_NOT_SUPPORTED: The server did not support the request method."},
    {-323, "UNEXPECTED_PROXY_AUTH: The response was 407 (Proxy Authentication Required), yet we "
           "did not send the request to a proxy."},
    {-324, "EMPTY_RESPONSE: The server closed the connection without sending any data."},
    {-325, "RESPONSE_HEADERS_TOO_BIG: The headers section of the response is too large."},
    {-327, "PAC_SCRIPT_FAILED: The evaluation of the PAC script failed."},
    {-328, "REQUEST_RANGE_NOT_SATISFIABLE: The response was 416 (Requested range not "
           "satisfiable) and the server cannot satisfy the range requested."},
    {-329, "MALFORMED_IDENTITY: The identity used for authentication is invalid."},
    {-330, "CONTENT_DECODING_FAILED: Content decoding of the response body failed."},
    {-331, "NETWORK_IO_SUSPENDED: An operation could not be completed because all network IO is "
           "suspended."},
    {-336, "NO_SUPPORTED_PROXIES: There are no supported proxies in the provided list."},
    {-337, "HTTP2_PROTOCOL_ERROR: There is an HTTP/2 protocol error."},
    {-338, "INVALID_AUTH_CREDENTIALS: Credentials could not be established during HTTP "
           "Authentication."},
    {-339, "UNSUPPORTED_AUTH_SCHEME: An HTTP Authentication scheme was tried which is not "
           "supported on this machine."},
    {-340, "ENCODING_DETECTION_FAILED: Detecting the encoding of the response failed."},
    {-341, "MISSING_AUTH_CREDENTIALS: (GSSAPI) No Kerberos credentials were available during "
           "HTTP Authentication."},
    {-342, "UNEXPECTED_SECURITY_LIBRARY_STATUS: An unexpected, but documented, SSPI or GSSAPI "
           "status code was returned."},
    {-343, "MISCONFIGURED_AUTH_ENVIRONMENT: The environment was not set up correctly for "
           "authentication (for example, no KDC could be found or the principal is unknown."},
    {-344, "UNDOCUMENTED_SECURITY_LIBRARY_STATUS: An undocumented SSPI or GSSAPI status code was "
           "returned."},
    {-345, "RESPONSE_BODY_TOO_BIG_TO_DRAIN: The HTTP response was too big to drain."},
    {-346, "RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH: The HTTP response contained multiple "
           "distinct Content-Length headers."},
    {-347, "INCOMPLETE_HTTP2_HEADERS: HTTP/2 headers have been received, but not all of them - "
           "status or version headers are missing, so we're expecting additional frames to "
           "complete them."},
    {-348, "PAC_NOT_IN_DHCP: No PAC URL configuration could be retrieved from DHCP. This can "
           "indicate either a failure to retrieve the DHCP configuration, or that there was no "
           "PAC URL configured in DHCP."},
    {-349, "RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION: The HTTP response contained multiple "
           "Content-Disposition headers."},
    {-350, "RESPONSE_HEADERS_MULTIPLE_LOCATION: The HTTP response contained multiple Location "
           "headers."},
    {-351, "HTTP2_SERVER_REFUSED_STREAM: HTTP/2 server refused the request without processing, "
           "and sent either a GOAWAY frame with error code NO_ERROR and Last-Stream-ID lower than "
           "the stream id corresponding to the request indicating that this request has not been "
           "processed yet, or a RST_STREAM frame with error code REFUSED_STREAM.  Client MAY "
           "retry (on a different connection).  See RFC7540 Section 8.1.4."},
    {-352, "HTTP2_PING_FAILED: HTTP/2 server didn't respond to the PING message."},
    {-354, "CONTENT_LENGTH_MISMATCH: The HTTP response body transferred fewer bytes than were "
           "advertised by the Content-Length header when the connection is closed."},
    {-355, "INCOMPLETE_CHUNKED_ENCODING: The HTTP response body is transferred with "
           "Chunked-Encoding, but the terminating zero-length chunk was never sent when the "
           "connection is closed."},
    {-356, "QUIC_PROTOCOL_ERROR: There is a QUIC protocol error."},
    {-357, "RESPONSE_HEADERS_TRUNCATED: The HTTP headers were truncated by an EOF."},
    {-358, "QUIC_HANDSHAKE_FAILED: The QUIC crypto handshake failed.  This means that the server "
           "was unable to read any requests sent, so they may be resent."},
    {-360, "HTTP2_INADEQUATE_TRANSPORT_SECURITY: Transport security is inadequate for the HTTP/2 "
           "version."},
    {-361, "HTTP2_FLOW_CONTROL_ERROR: The peer violated HTTP/2 flow control."},
    {-362, "HTTP2_FRAME_SIZE_ERROR: The peer sent an improperly sized HTTP/2 frame."},
    {-363, "HTTP2_COMPRESSION_ERROR: Decoding or encoding of compressed HTTP/2 headers failed."},
    {-364, "PROXY_AUTH_REQUESTED_WITH_NO_CONNECTION: Proxy Auth Requested without a valid Client "
           "Socket Handle."},
    {-365, "HTTP_1_1_REQUIRED: HTTP_1_1_REQUIRED error code received on HTTP/2 session."},
    {-366, "PROXY_HTTP_1_1_REQUIRED: HTTP_1_1_REQUIRED error code received on HTTP/2 session to "
           "proxy."},
    {-367, "PAC_SCRIPT_TERMINATED: The PAC script terminated fatally and must be reloaded."},
    {-370, "INVALID_HTTP_RESPONSE: The server was expected to return an HTTP/1.x response, but "
           "did not. Rather than treat it as HTTP/0.9, this error is returned."},
    {-371, "CONTENT_DECODING_INIT_FAILED: Initializing content decoding failed."},
    {-372, "HTTP2_RST_STREAM_NO_ERROR_RECEIVED: Received HTTP/2 RST_STREAM frame with NO_ERROR "
           "error code.  This error should be handled internally by HTTP/2 code, and should not "
           "make it above the SpdyStream layer."},
    {-375, "TOO_MANY_RETRIES: The request was retried too many times."},
    {-376, "HTTP2_STREAM_CLOSED: Received an HTTP/2 frame on a closed stream."},
    {-379, "HTTP_RESPONSE_CODE_FAILURE: The server returned a non-2xx HTTP response code."},
    {-380, "QUIC_CERT_ROOT_NOT_KNOWN: The certificate presented on a QUIC connection does not "
           "chain to a known root and the origin connected to is not on a list of domains where "
           "unknown roots are allowed."},
    {-381, "QUIC_GOAWAY_REQUEST_CAN_BE_RETRIED: A GOAWAY frame has been received indicating that "
           "the request has not been processed and is therefore safe to retry on a different "
           "connection."},
    {-382, "TOO_MANY_ACCEPT_CH_RESTARTS: The ACCEPT_CH restart has been triggered too many "
           "times."},
    {-383, "INCONSISTENT_IP_ADDRESS_SPACE: The IP address space of the remote endpoint differed "
           "from the previous observed value during the same request. Any cache entry for the "
           "affected request should be invalidated."},
    {-384, "CACHED_IP_ADDRESS_SPACE_BLOCKED_BY_LOCAL_NETWORK_ACCESS_POLICY: The IP address space "
           "of the cached remote endpoint is blocked by local network access check."},
    {-385, "BLOCKED_BY_LOCAL_NETWORK_ACCESS_CHECKS: The connection is blocked by private network "
           "access checks."},
    {-386, "ZSTD_WINDOW_SIZE_TOO_BIG: Content decoding failed due to the zstd window size being "
           "too big (over 8MB)."},
    {-387, "DICTIONARY_LOAD_FAILED: The compression dictionary cannot be loaded."},
    {-388, "UNEXPECTED_CONTENT_DICTIONARY_HEADER: The header of dictionary compressed stream "
           "does not match the expected value."},
    {-400, "CACHE_MISS: The cache does not have the requested entry."},
    {-401, "CACHE_READ_FAILURE: Unable to read from the disk cache."},
    {-402, "CACHE_WRITE_FAILURE: Unable to write to the disk cache."},
    {-403, "CACHE_OPERATION_NOT_SUPPORTED: The operation is not supported for this entry."},
    {-404, "CACHE_OPEN_FAILURE: The disk cache is unable to open this entry."},
    {-405, "CACHE_CREATE_FAILURE: The disk cache is unable to create this entry."},
    {-406, "CACHE_RACE: Multiple transactions are racing to create disk cache entries. This is "
           "an internal error returned from the HttpCache to the HttpCacheTransaction that tells "
           "the transaction to restart the entry-creation logic because the state of the cache "
           "has changed."},
    {-407, "CACHE_CHECKSUM_READ_FAILURE: The cache was unable to read a checksum record on an "
           "entry. This can be returned from attempts to read from the cache. It is an internal "
           "error, returned by the SimpleCache backend, but not by any URLRequest methods or "
           "members."},
    {-408, "CACHE_CHECKSUM_MISMATCH: The cache found an entry with an invalid checksum. This can "
           "be returned from attempts to read from the cache. It is an internal error, returned "
           "by the SimpleCache backend, but not by any URLRequest methods or members."},
    {-409, "CACHE_LOCK_TIMEOUT: Internal error code for the HTTP cache. The cache lock timeout "
           "has fired."},
    {-410, "CACHE_AUTH_FAILURE_AFTER_READ: Received a challenge after the transaction has read "
           "some data, and the credentials aren't available.  There isn't a way to get them at "
           "that point."},
    {-411, "CACHE_ENTRY_NOT_SUITABLE: Internal not-quite error code for the HTTP cache. "
           "In-memory hints suggest that the cache entry would not have been usable with the "
           "transaction's current configuration (e.g. load flags, mode, etc.)"},
    {-412, "CACHE_DOOM_FAILURE: The disk cache is unable to doom this entry."},
    {-413, "CACHE_OPEN_OR_CREATE_FAILURE: The disk cache is unable to open or create this "
           "entry."},
    {-501, "INSECURE_RESPONSE: The server's response was insecure (e.g. there was a cert "
           "error)."},
    {-502, "NO_PRIVATE_KEY_FOR_CERT: An attempt to import a client certificate failed, as the "
           "user's key database lacked a corresponding private key."},
    {-503, "ADD_USER_CERT_FAILED: An error adding a certificate to the OS certificate "
           "database."},
    {-504, "INVALID_SIGNED_EXCHANGE: An error occurred while handling a signed exchange."},
    {-505, "INVALID_WEB_BUNDLE: An error occurred while handling a Web Bundle source."},
    {-506, "TRUST_TOKEN_OPERATION_FAILED: A Trust Tokens protocol operation-executing request "
           "failed for one of a number of reasons (precondition failure, internal error, bad "
           "response)."},
    {-507, "TRUST_TOKEN_OPERATION_SUCCESS_WITHOUT_SENDING_REQUEST: When handling a Trust Tokens "
           "protocol operation-executing request, the system was able to execute the request's "
           "Trust Tokens operation without sending the request to its destination."},
    {-701, "PKCS12_IMPORT_BAD_PASSWORD: PKCS #12 import failed due to incorrect password."},
    {-702, "PKCS12_IMPORT_FAILED: PKCS #12 import failed due to other error."},
    {-703, "IMPORT_CA_CERT_NOT_CA: CA import failed - not a CA cert."},
    {-704, "IMPORT_CERT_ALREADY_EXISTS: Import failed - certificate already exists in "
           "database."},
    {-705, "IMPORT_CA_CERT_FAILED: CA import failed due to some other error."},
    {-706, "IMPORT_SERVER_CERT_FAILED: Server certificate import failed due to some internal "
           "error."},
    {-707, "PKCS12_IMPORT_INVALID_MAC: PKCS #12 import failed due to invalid MAC."},
    {-708, "PKCS12_IMPORT_INVALID_FILE: PKCS #12 import failed due to invalid/corrupt file."},
    {-709, "PKCS12_IMPORT_UNSUPPORTED: PKCS #12 import failed due to unsupported features."},
    {-710, "KEY_GENERATION_FAILED: Key generation failed."},
    {-712, "PRIVATE_KEY_EXPORT_FAILED: Failure to export private key."},
    {-713, "SELF_SIGNED_CERT_GENERATION_FAILED: Self-signed certificate generation failed."},
    {-714, "CERT_DATABASE_CHANGED: The certificate database changed in some way."},
    {-716, "CERT_VERIFIER_CHANGED: The certificate verifier configuration changed in some way."},
    {-800, "DNS_MALFORMED_RESPONSE: DNS resolver received a malformed response."},
    {-801, "DNS_SERVER_REQUIRES_TCP: DNS server requires TCP"},
    {-803, "DNS_TIMED_OUT: DNS transaction timed out."},
    {-804, "DNS_CACHE_MISS: The entry was not found in cache or other local sources, for lookups "
           "where only local sources were queried."},
    {-805, "DNS_SEARCH_EMPTY: Suffix search list rules prevent resolution of the given host "
           "name."},
    {-806, "DNS_SORT_ERROR: Failed to sort addresses according to RFC3484."},
    {-808, "DNS_SECURE_RESOLVER_HOSTNAME_RESOLUTION_FAILED: Failed to resolve the hostname of a "
           "DNS-over-HTTPS server."},
    {-809, "DNS_NAME_HTTPS_ONLY: DNS identified the request as disallowed for insecure "
           "connection (http/ws). Error should be handled as if an HTTP redirect was received to "
           "redirect to https or wss."},
    {-810, "DNS_REQUEST_CANCELLED: All DNS requests associated with this job have been "
           "cancelled."},
    {-811, "DNS_NO_MATCHING_SUPPORTED_ALPN: The hostname resolution of HTTPS record was expected "
           "to be resolved with alpn values of supported protocols, but did not."},
    {-814, "DNS_SECURE_PROBE_RECORD_INVALID: When checking whether secure DNS can be used, the "
           "response returned for the requested probe record either had no answer or was "
           "invalid."},
    {-815, "DNS_CACHE_INVALIDATION_IN_PROGRESS: turned when DNS cache invalidation is in "
           "progress. This is a transient error. Callers may want to retry later."},
    {-816, "ERR_DNS_FORMAT_ERROR: The DNS server responded with a format error response code."},
    {-817, "ERR_DNS_SERVER_FAILURE: The DNS server responded with a server failure response "
           "code."},
    {-818, "ERR_DNS_NOT_IMPLEMENTED: The DNS server responded that the query type is not "
           "implemented."},
    {-819, "ERR_DNS_REFUSED: The DNS server responded that the request was refused."},
    {-820, "ERR_DNS_OTHER_FAILURE: The DNS server responded with an rcode indicating that the "
           "request failed."},
    {-900, "BLOB_INVALID_CONSTRUCTION_ARGUMENTS: The construction arguments are invalid. This is "
           "considered a bad IPC."},
    {-901, "BLOB_OUT_OF_MEMORY: There is no available memory to store the blob."},
    {-903, "BLOB_SOURCE_DIED_IN_TRANSIT: The source died in transit (e.g. the renderer was "
           "destroyed)."},
    {-904, "BLOB_DEREFERENCED_WHILE_BUILDING: The blob was dereferenced while building."},
    {-905, "BLOB_REFERENCED_BLOB_BROKEN: A blob that we referenced during construction is "
           "broken, or a browser-side builder tries to build a blob with a blob reference that "
           "isn't finished constructing."},
    {-906, "BLOB_REFERENCED_FILE_UNAVAILABLE: A file that we referenced during construction is "
           "not accessible to the renderer trying to create the blob."},
};

// Runs in the compiler because it is constexpr and reads only the constexpr table. An edit that
// puts a row out of place or repeats a code therefore stops the build. Otherwise the binary search
// could silently miss rows. For example, inserting a row with code -24 after the -25 row makes the
// pair (-25, -24) fail, since -25 <= -24. Placed between -23 and -25 instead, the same row passes.
constexpr bool IsStrictlyDescending() {
  // Starts at 1 so that i - 1 always names a row. A table of N rows checks N - 1 adjacent pairs,
  // and every pair of rows is then ordered by transitivity.
  for (size_t i = 1; i < std::size(kNetErrorTexts); ++i) {
    // Uses <= rather than <, so a duplicate code fails as well as an ascending pair. With two rows
    // of one code, lower_bound would only ever reach the first of them.
    if (kNetErrorTexts[i - 1].code <= kNetErrorTexts[i].code) return false;
  }
  // Reached only when every adjacent pair strictly descends.
  return true;
}
// The lookup below relies on this ordering: std::lower_bound needs the rows partitioned by its
// comparator, and strict descent guarantees that for every possible code.
static_assert(IsStrictlyDescending(), "the lookup needs rows in descending order of code");

}  // namespace

// A binary search, so the cost grows with the logarithm of the row count and not with its size. A
// known code yields its row's text, and any other int yields its decimal form, so the result is
// never empty. For example, -105 gives the NAME_NOT_RESOLVED text, while -24 gives "-24" because
// that code sits in a gap between rows.
std::string NetErrorToString(int error_code) {
  // Kept once because it serves both as the upper bound of the search and as the not-found marker
  // tested afterwards.
  const auto* end = std::end(kNetErrorTexts);
  // The comparator entry.code > code plays the part of "less than" for a descending table.
  // lower_bound returns the first row where it is false, that is, the first row whose code is <=
  // error_code. For -105, every row from 0 down to -104 is greater, so the search stops on the
  // -105 row. For -24, it stops on -25. For 5, the first row already fails 0 > 5, so it stops on
  // code 0. For -1000, every row's code is greater, so it returns end.
  const auto* row = std::lower_bound(
      std::begin(kNetErrorTexts), end, error_code,
      [](const NetErrorText& entry, int code) { return entry.code > code; });
  // Both tests are needed. row == end covers codes below the smallest in the table, such as -1000,
  // and dereferencing end would be undefined. The equality test rejects the row lower_bound lands
  // on for a gap such as -24 (which lands on -25) or for a code above the range such as 5 (which
  // lands on 0).
  if (row != end && row->code == error_code) return row->text;
  // std::to_string writes a leading minus for negatives and uses no padding or prefix. So -24
  // becomes "-24" and 5 becomes "5".
  return std::to_string(error_code);
}

}  // namespace client
