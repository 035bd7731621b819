#pragma once
// A small HTTPS server on 127.0.0.1 for tests. Its certificate is made by
// `openssl req` when the server starts and is trusted only through the
// configuration `clientConfiguration()` hands to the code under test.
// Each path answers with a scripted response; every request is recorded.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <optional>

namespace TestSupportNetwork {

struct TestRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
};

struct TestResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Announce this length instead of the body's (-1: the body's own).
    qint64 announcedLength = -1;
    int delayMs = 0;
    // Never answer at all.
    bool silent = false;
    // After the headers, send bytes for ever (no length announced).
    bool endless = false;
    // Send the body one byte at a time, this often (0: all at once).
    int dripMs = 0;
    // After the headers, send this many bytes as fast as the connection
    // takes them, then nothing more, leaving the connection open (0: off).
    qint64 burstBytes = 0;
};

class TestHttpsServer : public QObject {
    Q_OBJECT
public:
    TestHttpsServer();
    ~TestHttpsServer() override;

    // False (with the reason in `error()`) when openssl or the socket failed.
    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }

    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    // The same server under the name "localhost" (another host to a client).
    QUrl otherHostUrl(const QString& path) const;
    QSslConfiguration clientConfiguration() const;
    // The certificate in PEM, for commands that take a CA file.
    QString caFile() const;

    // Scripted answers by path; an unknown path answers 404.
    QHash<QByteArray, TestResponse> responses;
    // Consulted before `responses` when set.
    std::function<std::optional<TestResponse>(const TestRequest&)> handler;
    QList<TestRequest> requests;

private:
    void serve(class QSslSocket* socket);
    void respond(QSslSocket* socket, const TestRequest& request);

    QTemporaryDir m_dir;
    QSslServer m_server;
    bool m_ready = false;
    QString m_error;
    QSslConfiguration m_client;
};

// Runs `openssl` with `arguments`; true when it exits 0.
bool runOpenssl(const QStringList& arguments, const QByteArray& input = {}, QByteArray* output = nullptr);

// An Ed25519 key pair made by openssl: the private key's PEM file and
// the 32-byte public key in base64.
struct SigningKey {
    QString privateKeyFile;
    QString publicKeyBase64;
    // The signature of `data` by `openssl pkeyutl -sign -rawin`, base64.
    QByteArray sign(const QByteArray& data) const;
};
std::optional<SigningKey> makeSigningKey(const QString& folder);

} // namespace TestSupportNetwork
