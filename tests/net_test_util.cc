/*
 * Builds a throw-away CA and a server certificate it signs with OpenSSL and writes them as PEM
 * files, binds loopback sockets on ports the kernel picks, runs cpp-httplib servers and a one-shot
 * raw server on their own threads, and gives a raw client socket whose waits are bounded. The
 * OpenSSL objects live in unique_ptrs with Deleters, so when Check throws halfway through
 * MakeTestCertificates, whatever was already built is freed. Each server thread captures `this`,
 * so its destructor or Stop must first unblock the thread and only then join it.
 */
#include "net_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace test_util {
namespace {

// One functor type with an overload per OpenSSL type, so every unique_ptr here frees its object
// with the matching free function.
struct Deleters {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(X509* cert) const { X509_free(cert); }
  void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
};

// Turns each failed step into a std::runtime_error that names the step; the helpers in this file
// use it both for OpenSSL and for socket calls.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

std::unique_ptr<EVP_PKEY, Deleters> NewKey() {
  // A fresh EC key on the P-256 curve for each certificate; a null result means generation failed.
  std::unique_ptr<EVP_PKEY, Deleters> key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both the issuer and the subject, so "hash" and "keyid:always" can compute
  // key identifiers from them; for the CA, both are the CA itself.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  // X509_add_ext stores its own copy, so the parsed extension is freed when `ext` goes out of
  // scope.
  std::unique_ptr<X509_EXTENSION, Deleters> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  Check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

std::unique_ptr<X509, Deleters> NewCertificate(const char* common_name, EVP_PKEY* key, long serial) {
  std::unique_ptr<X509, Deleters> cert(X509_new());
  Check(cert != nullptr, "certificate");
  // Versions are zero-based, so 2 means X.509 v3, the version that may carry extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // notBefore is an hour in the past, so a clock that is slightly off does not make the new
  // certificate not yet valid; notAfter is seven days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // Only the public half goes into the certificate; the caller sets the issuer and the extensions,
  // then signs.
  Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  return cert;
}

// Writes the certificate when one is given, otherwise the private key without encryption (null
// cipher and passphrase).
void WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  Check(file != nullptr, "open output");
  bool ok = cert != nullptr ? PEM_write_X509(file, cert) == 1
                            : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose runs even when writing failed, so the file is closed before Check throws, and a failed
  // flush also counts as a failure.
  ok = std::fclose(file) == 0 && ok;
  Check(ok, "write PEM");
}

}  // namespace

TestCertificates MakeTestCertificates(const std::string& folder) {
  auto ca_key = NewKey();
  auto ca = NewCertificate("Viewer Test CA", ca_key.get(), 1);
  // Issuer name equals subject name: a self-issued root that is also self-signed with its own key
  // below.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  Check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign CA");

  auto server_key = NewKey();
  auto server = NewCertificate("127.0.0.1", server_key.get(), 2);
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // Signed with the CA's key, not the server's own, which makes the chain server → CA.
  Check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");

  // Fixed file names: a second call with the same folder overwrites the earlier files.
  TestCertificates files{folder + "/ca.pem", folder + "/server-cert.pem", folder + "/server-key.pem"};
  WritePem(files.ca_file, ca.get(), nullptr);
  WritePem(files.cert_file, server.get(), nullptr);
  WritePem(files.key_file, nullptr, server_key.get());
  return files;
}

namespace {

// A TCP socket bound to 127.0.0.1 on a free port; sets `*port`.
int BoundLoopbackSocket(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(fd >= 0, "socket");
  // The zero-filled port asks the kernel for a free port; getsockname then reads back the one it
  // chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  Check(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0,
        "bind 127.0.0.1");
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

// Binds a free port and closes it without listening, so a connection to it is refused unless
// another socket takes the port in the meantime.
int ClosedPort() {
  int port = 0;
  close(BoundLoopbackSocket(&port));
  return port;
}

RawServer::RawServer(std::string reply) {
  fd_ = BoundLoopbackSocket(&port_);
  // listen runs before the thread starts, so a client that connects right after construction waits
  // in the backlog.
  Check(listen(fd_, 4) == 0, "listen");
  thread_ = std::thread([this, reply] {
    // Accepts one connection only and then answers it with a single read of up to 4096 bytes,
    // which may not hold the whole request.
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return;
    char buffer[4096];
    (void)!read(client, buffer, sizeof buffer);
    (void)!write(client, reply.data(), reply.size());
    close(client);
  });
}

RawServer::~RawServer() {
  // On Linux, shutting down the listening socket makes a pending accept fail, so the thread
  // returns and join does not hang when no client ever came.
  shutdown(fd_, SHUT_RDWR);
  close(fd_);
  thread_.join();
}

TestServer::TestServer() : server_(std::make_unique<httplib::Server>()) {}

TestServer::TestServer(const std::string& cert_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())), tls_(true) {
  Check(server_->is_valid(), "TLS server setup");
}

TestServer::~TestServer() { Stop(); }

void TestServer::Start() {
  // bind_to_any_port returns the chosen port, or a non-positive value on failure.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Polls is_running for up to 30 s in steps of 2 ms; after the deadline it returns anyway,
  // without an error.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!server_->is_running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void TestServer::Stop() {
  // The joinable guard makes Stop harmless on a server that never started, when called twice, and
  // in the destructor after an explicit Stop.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string TestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

RawConnection::RawConnection(int port, const char* source)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const timeval wait{30, 0};
  // Both timeouts are 30 s, so recv and send give up instead of blocking a test forever.
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (source) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    // Binding a 127.0.0.x source picks the address the server sees; if the bind fails, no
    // connection is tried and connected_ stays false.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() { close(fd_); }

void RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process; the loop resends the rest after a partial send.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string RawConnection::ReadSome() {
  char buffer[4096];
  // One recv only: empty on close, on error or when the 30 s timeout runs out.
  const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, n) : std::string();
}

std::string RawConnection::ReadToEnd() {
  std::string received;
  char buffer[65536];
  // Reads until recv returns 0 (the peer closed) or fails, for example on the timeout, which keeps
  // whatever came before.
  for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
  return received;
}

bool RawConnection::ClosedWithin(int wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd_, POLLIN, 0};
    // The remaining time is clamped at 0, so after the deadline poll checks once without waiting;
    // a poll that times out means the connection is still open.
    if (poll(&readable, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) return false;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // Any data that arrived is dropped and the loop waits again; end of file, or an error other
    // than EAGAIN or EINTR (such as a reset), counts as closed.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
}

int StatusOf(int port, std::string_view request, const char* source) {
  RawConnection connection(port, source);
  connection.Send(request);
  const std::string answer = connection.ReadToEnd();
  // A status line reads "HTTP/1.1 404 Not Found": its bytes 9 to 11 are the code, so substr(9, 3)
  // gives "404"; an answer that does not start with "HTTP/1." or is shorter than 12 bytes gives 0.
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

}  // namespace test_util
