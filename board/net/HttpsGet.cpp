// The GET as a sequence of steps on a private io_context, each run to its end under the
// stream's own expiry (Boost.Beast's tcp_stream), the whole request under a deadline that
// shortens every step's bound. The certificate's host is checked by OpenSSL itself
// (SSL_set1_host, or the IP address), so a mismatch is reported with OpenSSL's own reason.
#include "board/net/HttpsGet.h"

#include <libxml/uri.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>

#include "board/loop/Asio.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using Stream = beast::ssl_stream<beast::tcp_stream>;

// Fetches one https address with a single GET and gives back the status, content type, location
// and body, or a sentence saying what failed. parseHttpsAddress splits a URL into the parts that
// httpsGet takes; httpsGet makes a Get, whose run() prepares TLS and then connects, shakes hands,
// sends and receives, stopping at the first failure. Each of these starts its asynchronous work
// through step(), which gets its time from StepBounds and runs the private io_context until the
// work is over. A redirect is not followed: its location is handed to the caller.
constexpr std::uint32_t HEADER_LIMIT = 16 * 1024;
constexpr const char* USER_AGENT = "bbshost-questions-fetch/1 (Quizmoot)";

bool isIpAddress(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// Runs one asynchronous step, begun by `start` with a completion handler, to its end.
template <class Start>
beast::error_code runStep(asio::io_context& io, Start&& start) {
    // The handler writes to this local by reference. That holds because run() returns only when
    // the io_context has no work left, by which time the handler has been called.
    beast::error_code result;
    start([&result](beast::error_code ec, auto&&...) { result = ec; });
    // An io_context that has run out of work stays stopped. Without restart() the next step's
    // run() would return at once, its handler uncalled and its result still reading as success.
    io.restart();
    io.run();
    return result;
}

// The bound of the next step: its own limit, or what is left of the whole request.
class StepBounds {
public:
    explicit StepBounds(const HttpsLimits& limits)
        : limits_(limits), deadline_(SteadyClock::now() + limits.whole) {}

    // Sets the stream's expiry for a step of limit `step`; false when the whole request is out
    // of time already.
    bool arm(beast::tcp_stream& stream, std::chrono::milliseconds step) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - SteadyClock::now());
        // Set before the early return, so a step refused for lack of time is also blamed on the
        // whole request. With 4 s left and a step limit of 10 s the expiry is 4 s and passed()
        // names the whole limit; with 30 s left it is 10 s and passed() names the step's.
        wholeBound_ = left <= step;
        // The cast above drops fractions, so less than a millisecond left counts as none.
        if (left.count() <= 0) return false;
        stream.expires_after(std::min(step, left));
        return true;
    }

    // The limit that ran out, for the message.
    std::string passed(std::chrono::milliseconds step) const {
        return wholeBound_ ? durationText(limits_.whole) + " for the whole request"
                           : durationText(step);
    }

private:
    const HttpsLimits& limits_;
    SteadyClock::time_point deadline_;
    bool wholeBound_ = false;
};

// The client's TLS settings: TLS 1.2 at least, the peer verified against `trust`.
bool makeContext(const HttpsTrust& trust, ssl::context& context, std::string& cause) {
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    context.set_verify_mode(ssl::verify_peer);
    beast::error_code ec;
    if (trust.caFile.empty())
        context.set_default_verify_paths(ec);
    else
        context.load_verify_file(trust.caFile, ec);
    if (!ec) return true;
    cause = trust.caFile.empty()
                ? "the system's certificate store cannot be read: " + ec.message()
                : trust.caFile + ": no certificate can be read from it (" + ec.message() + ")";
    return false;
}

// The host the certificate must name, and SNI for a name (an address is sent no SNI).
bool expectHost(Stream& stream, const std::string& host, std::string& cause) {
    SSL* tls = stream.native_handle();
    bool set = false;
    if (isIpAddress(host)) {
        set = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), host.c_str()) == 1;
    } else {
        // The two calls do different work: SSL_set1_host fixes the name the certificate is checked
        // against, while SNI tells the server which host is wanted, so that it can present the
        // right certificate.
        set = SSL_set1_host(tls, host.c_str()) == 1 &&
              SSL_set_tlsext_host_name(tls, const_cast<char*>(host.c_str())) == 1;
    }
    if (!set) cause = "cannot check certificates for the host " + host;
    return set;
}

std::string fieldOf(const http::response<http::string_body>& response, http::field field) {
    const auto found = response.find(field);
    return found == response.end() ? std::string() : std::string(found->value());
}

class Get {
public:
    Get(const HttpsAddress& address, const HttpsLimits& limits)
        : address_(address),
          limits_(limits),
          bounds_(limits),
          where_(address.host + ":" + address.port) {}

    bool run(const HttpsTrust& trust, HttpsAnswer& answer, std::string& cause) {
        ssl::context context(ssl::context::tls_client);
        if (!makeContext(trust, context, cause)) return false;
        Stream stream(io_, context);
        // The expected host has to be set before the handshake, because the certificate is
        // verified during it. The && chain leaves in cause the sentence of the first step that
        // failed.
        return expectHost(stream, address_.host, cause) && connect(stream, cause) &&
               handshake(stream, cause) && send(stream, cause) && receive(stream, answer, cause);
    }

private:
    bool connect(Stream& stream, std::string& cause) {
        tcp::resolver resolver(io_);
        beast::error_code ec;
        // The deadline began when this Get was made, so time spent on the lookup is taken from
        // what the later steps have left.
        const auto endpoints = resolver.resolve(address_.host, address_.port, ec);
        if (ec) {
            cause = "cannot find the address of " + address_.host + " (" + ec.message() +
                    "): is this machine on a network?";
            return false;
        }
        // The connection is made on the TCP layer beneath TLS. The addresses found are tried in
        // turn under one expiry, not one each.
        ec = step(stream, limits_.connect, [&](auto handler) {
            beast::get_lowest_layer(stream).async_connect(endpoints, handler);
        });
        return succeeded(ec, limits_.connect, "connecting to", cause);
    }

    bool handshake(Stream& stream, std::string& cause) {
        const beast::error_code ec = step(stream, limits_.read, [&](auto handler) {
            stream.async_handshake(ssl::stream_base::client, handler);
        });
        // A refused certificate surfaces as a general TLS error, so the verify result supplies the
        // exact cause, such as an expired certificate or a wrong host. A timeout is left to
        // succeeded(), which names the limit that ran out.
        if (ec && ec != beast::error::timeout &&
            SSL_get_verify_result(stream.native_handle()) != X509_V_OK) {
            cause = "the certificate of " + where_ + " does not verify: " +
                    X509_verify_cert_error_string(SSL_get_verify_result(stream.native_handle()));
            return false;
        }
        return succeeded(ec, limits_.read, "the TLS handshake with", cause);
    }

    bool send(Stream& stream, std::string& cause) {
        http::request<http::empty_body> request{http::verb::get, address_.target, 11};
        request.set(http::field::host,
                    address_.port == "443" ? address_.host : address_.host + ":" + address_.port);
        request.set(http::field::user_agent, USER_AGENT);
        request.set(http::field::accept, "*/*");
        request.set(http::field::connection, "close");
        const beast::error_code ec = step(stream, limits_.read, [&](auto handler) {
            // The write refers to request without copying it, so request must live until step()
            // returns, which is after the write has ended.
            http::async_write(stream, request, handler);
        });
        return succeeded(ec, limits_.read, "sending the request to", cause);
    }

    bool receive(Stream& stream, HttpsAnswer& answer, std::string& cause) {
        http::response_parser<http::string_body> parser;
        parser.header_limit(HEADER_LIMIT);
        parser.body_limit(limits_.maxBody);
        beast::flat_buffer buffer;
        while (!parser.is_done()) {
            // Each partial read gets the read limit afresh, so a slow but steady answer is bounded
            // by the whole request's deadline. The buffer carries bytes not yet parsed from one
            // round to the next.
            const beast::error_code ec = step(stream, limits_.read, [&](auto handler) {
                http::async_read_some(stream, buffer, parser, handler);
            });
            if (!succeeded(ec, limits_.read, "reading the answer of", cause)) return false;
        }
        const http::response<http::string_body>& response = parser.get();
        // Any status counts as a successful fetch, 301 and 404 included, so the caller must look
        // at it. The answer is filled only after the whole message has been read.
        answer.status = response.result_int();
        answer.contentType = fieldOf(response, http::field::content_type);
        answer.location = fieldOf(response, http::field::location);
        answer.body = response.body();
        return true;
    }

    // Runs a step bounded by `limit` (or by what is left of the whole request); a step there
    // is no time left for ends as one that timed out.
    template <class Start>
    beast::error_code step(Stream& stream, std::chrono::milliseconds limit, Start&& start) {
        if (!bounds_.arm(beast::get_lowest_layer(stream), limit)) return beast::error::timeout;
        return runStep(io_, start);
    }

    // True when the step ended well; else false with the sentence for its failure.
    bool succeeded(beast::error_code ec, std::chrono::milliseconds limit, const char* doing,
                   std::string& cause) const {
        if (!ec) return true;
        // A timeout comes either from the stream's expiry or from step() itself when no time was
        // left.
        if (ec == beast::error::timeout)
            cause = std::string(doing) + " " + where_ + " took longer than " +
                    bounds_.passed(limit) + ": no answer in time";
        else if (ec == http::error::body_limit)
            cause = "the answer of " + where_ + " is larger than " +
                    std::to_string(limits_.maxBody) + " bytes";
        else if (ec == http::error::header_limit)
            cause = "the answer of " + where_ + " has a header larger than " +
                    std::to_string(HEADER_LIMIT) + " bytes";
        else if (ec == http::error::end_of_stream || ec == ssl::error::stream_truncated)
            cause = where_ + " closed the connection before its answer was complete";
        else
            cause = std::string(doing) + " " + where_ + " failed: " + ec.message();
        return false;
    }

    // These refer to httpsGet's own arguments, which outlive the Get on its stack.
    const HttpsAddress& address_;
    const HttpsLimits& limits_;
    StepBounds bounds_;
    std::string where_;  // "host:port"
    asio::io_context io_;
};

}  // namespace

std::string durationText(std::chrono::milliseconds duration) {
    const long long ms = duration.count();
    if (ms < 1000) return std::to_string(ms) + " ms";
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    // Tenths are cut, not rounded: 1550 ms gives 1550 % 1000 / 100 = 5, shown as "1.5 s".
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

bool parseHttpsAddress(std::string_view url, HttpsAddress& address, std::string& cause) {
    const std::string text(url);
    // Set in advance as the reason for the plain returns below; the more specific refusals replace
    // it and success clears it.
    cause = text + ": not an https address (https://host[:port][/path])";
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }))
        return false;
    // The 1 turns off unescaping, so a %20 in the path reaches the request line as it was written.
    std::unique_ptr<xmlURI, decltype(&xmlFreeURI)> uri(xmlParseURIRaw(text.c_str(), 1), xmlFreeURI);
    if (uri == nullptr || uri->scheme == nullptr || uri->server == nullptr ||
        uri->server[0] == '\0' || xmlStrcasecmp(BAD_CAST uri->scheme, BAD_CAST "https") != 0)
        return false;
    if (uri->user != nullptr) {
        cause = text + ": an address with a user name or password is not taken";
        return false;
    }
    if (uri->port < 0 || uri->port > 65535) {
        cause = text + ": the port is no number from 1 to 65535";
        return false;
    }
    std::string host = uri->server;
    // "[::1]" becomes "::1", the form that isIpAddress and the resolver understand;
    // httpsAddressText puts the brackets back.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    address.host = host;
    // The parser leaves the port at 0 when the URL names none, so 0 becomes the https default.
    address.port = uri->port == 0 ? "443" : std::to_string(uri->port);
    address.target = uri->path != nullptr && uri->path[0] != '\0' ? uri->path : "/";
    // The query is added as written. A fragment is dropped, since it is not part of what a request
    // sends.
    if (uri->query_raw != nullptr) address.target += std::string("?") + uri->query_raw;
    cause.clear();
    return true;
}

std::string httpsAddressText(const HttpsAddress& address) {
    const std::string host =
        address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    return "https://" + host + (address.port == "443" ? "" : ":" + address.port) + address.target;
}

bool httpsGet(const HttpsAddress& address, const HttpsTrust& trust, const HttpsLimits& limits,
              HttpsAnswer& answer, std::string& cause) {
    // Emptied first, so that after a failure the caller does not find fields of an earlier fetch.
    answer = HttpsAnswer{};
    Get get(address, limits);
    return get.run(trust, answer, cause);
}

}  // namespace server
