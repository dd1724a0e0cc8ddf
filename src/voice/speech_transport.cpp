// Built in the library's language mode (see the header).
#include "voice/speech_transport.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <cstdio>
#include <exception>
#include <utility>

namespace {

using PlainClient = websocketpp::client<websocketpp::config::asio_client>;
using TlsClient = websocketpp::client<websocketpp::config::asio_tls_client>;
using TlsContext = boost::asio::ssl::context;

void PrepareSecurity(PlainClient&, const std::string&) {}

// The TLS set-up of every speech connection: the highest protocol version
// both sides speak, no SSL 2 or 3 and no TLS 1.0 or 1.1, the library's
// interoperability workarounds and single-use Diffie-Hellman keys; the
// system's CA certificates and the URL's host name are verified. A context
// whose options or CA paths cannot be set still verifies, so it fails closed.
std::shared_ptr<TlsContext> XfOnTlsInit(const std::string& host) {
  auto context = std::make_shared<TlsContext>(TlsContext::tls_client);
  try {
    context->set_options(TlsContext::default_workarounds | TlsContext::no_sslv2 | TlsContext::no_sslv3 |
                         TlsContext::no_tlsv1 | TlsContext::no_tlsv1_1 | TlsContext::single_dh_use);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[ERROR] Failed to init tls, %s\n", e.what());
  }
  boost::system::error_code ec;
  context->set_default_verify_paths(ec);
  context->set_verify_mode(boost::asio::ssl::verify_peer, ec);
  context->set_verify_callback(boost::asio::ssl::host_name_verification(host), ec);
  return context;
}

void PrepareSecurity(TlsClient& client, const std::string& host) {
  client.set_tls_init_handler([host](websocketpp::connection_hdl) { return XfOnTlsInit(host); });
}

template <typename Client>
class Connection final : public SpeechSocket, public std::enable_shared_from_this<Connection<Client>> {
 public:
  explicit Connection(const SpeechSocketEvents& events) : events_(events) {}

  // Work from other threads goes through the connection's own I/O loop, so
  // the library's connection state is only touched on that thread.
  void SendText(std::string text) override {
    boost::asio::post(client_.get_io_service(), [con = con_, text = std::move(text)] {
      con->send(text, websocketpp::frame::opcode::text);  // an error (closing): dropped
    });
  }

  void Close(std::uint16_t code) override {
    boost::asio::post(client_.get_io_service(), [con = con_, code, trace = events_.trace] {
      websocketpp::lib::error_code ec;
      con->close(code, "", ec);
      if (ec && trace) trace("speech service: close: " + ec.message());
    });
  }

  bool Run(const std::string& url, const SpeechSocketHeaders& headers, std::string& error) {
    // The library's own logs go to the standard streams: off.
    client_.clear_access_channels(websocketpp::log::alevel::all);
    client_.clear_error_channels(websocketpp::log::elevel::all);
    websocketpp::lib::error_code ec;
    client_.init_asio(ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    const websocketpp::uri uri(url);
    if (!uri.get_valid()) {
      error = "malformed address";
      return false;
    }
    PrepareSecurity(client_, uri.get_host());
    client_.set_open_handler([this](websocketpp::connection_hdl) {
      if (con_->get_ec()) return;  // an opening that reports an error is no opening
      if (events_.onOpen) events_.onOpen(this->shared_from_this());
    });
    client_.set_message_handler([this](websocketpp::connection_hdl, typename Client::message_ptr message) {
      if (events_.onText) events_.onText(message->get_payload());
    });
    client_.set_close_handler([this](websocketpp::connection_hdl) {
      if (events_.onClose) events_.onClose();
    });
    client_.set_fail_handler([this](websocketpp::connection_hdl) {
      if (events_.onFail) events_.onFail(con_->get_ec().message());
    });
    con_ = client_.get_connection(url, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    for (const auto& [name, value] : headers) con_->append_header(name, value);
    try {
      client_.connect(con_);
      client_.run();
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    return true;
  }

 private:
  const SpeechSocketEvents events_;
  Client client_;
  // Set before the loop runs and never changed after; destroyed before the
  // client that owns its I/O loop.
  typename Client::connection_ptr con_;
};

template <typename Client>
bool Run(const std::string& url, const SpeechSocketEvents& events, const SpeechSocketHeaders& headers,
         std::string& error) {
  const auto connection = std::make_shared<Connection<Client>>(events);
  return connection->Run(url, headers, error);
}

}  // namespace

bool RunSpeechSocket(const std::string& url, bool tls, const SpeechSocketEvents& events, std::string& error,
                     const SpeechSocketHeaders& headers) {
  return tls ? Run<TlsClient>(url, events, headers, error) : Run<PlainClient>(url, events, headers, error);
}
