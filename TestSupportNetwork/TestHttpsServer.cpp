/*
 * Runs a local HTTPS server that gives scripted answers, and drives the openssl command for its
 * certificate and for signing keys. The constructor creates a self-signed certificate, gives it to
 * the server and makes it the one authority in the client configuration, then listens on a free
 * local port. For each connection, serve gathers the request headers, records the request and
 * hands it to respond, which picks the answer and how it is delivered. All of this runs on signals
 * and timers, so the thread's event loop must be turning. Callers need the ready flag before using
 * the addresses, since a failed setup leaves an error text instead.
 */
#include "TestSupportNetwork/TestHttpsServer.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <memory>

namespace TestSupportNetwork {

// Header names compare without regard to case, as HTTP requires. The first match wins when a name
// is repeated, and a missing one gives an empty array.
QByteArray TestRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Blocks until openssl ends, allowing 10 seconds to start and 30 to finish. True means a normal
// exit with code 0. The output is filled even when the exit code reports failure, so callers must
// test the result first.
bool runOpenssl(const QStringList& arguments, const QByteArray& input, QByteArray* output)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    // Closing the input lets a command that reads it see its end instead of waiting for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TestHttpsServer::TestHttpsServer()
{
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    if (!runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
            "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"})) {
        m_error = QStringLiteral("openssl req failed");
        return;
    }
    QFile certFile(cert);
    QFile keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the certificate could not be read");
        return;
    }
    const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
    // The algorithm named here has to match the elliptic-curve key requested from openssl, or the
    // key would load as null.
    const QSslKey privateKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificate);
    server.setPrivateKey(privateKey);
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(server);
    m_client = QSslConfiguration::defaultConfiguration();
    // This replaces the default authorities instead of adding to them, so a client with this
    // configuration accepts this server's certificate and no public one.
    m_client.setCaCertificates({certificate});

    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied until it
        // returns null.
        while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection()))
            serve(socket);
    });
    // Port 0 lets the system choose a free port, so servers can run side by side. The addresses
    // are built from the port it chose.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        m_error = m_server.errorString();
        return;
    }
    m_ready = true;
}

TestHttpsServer::~TestHttpsServer() = default;

QUrl TestHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QUrl TestHttpsServer::otherHostUrl(const QString& path) const
{
    // The same server under another host name, so a client sees a change of host while the
    // certificate still holds.
    return QUrl(QStringLiteral("https://localhost:%1%2").arg(m_server.serverPort()).arg(path));
}

QSslConfiguration TestHttpsServer::clientConfiguration() const
{
    return m_client;
}

QString TestHttpsServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

void TestHttpsServer::serve(QSslSocket* socket)
{
    // Headers can arrive in several reads, so the buffer is shared with the handler and lives as
    // long as that connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        if (buffer->contains("\r\n\r\n"))
            return; // one request per connection
        *buffer += socket->readAll();
        // A blank line ends the headers. Until it arrives the handler waits for more, and anything
        // after it, such as a request body, is left unparsed.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        TestRequest request;
        // From GET /a?b=1 HTTP/1.1 this takes GET as the method and /a?b=1 as the path, query
        // included.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Splitting at the first colon keeps later ones in the value, so Host: localhost:8443
            // keeps its port. Lines with no name before the colon are skipped.
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // Recorded before answering, so requests that get a silent response are listed too.
        requests.append(request);
        respond(socket, request);
    });
}

void TestHttpsServer::respond(QSslSocket* socket, const TestRequest& request)
{
    // The handler is asked first. If it declines, the table is searched by path without the query,
    // and a path found in neither gets a 404.
    std::optional<TestResponse> scripted = handler ? handler(request) : std::nullopt;
    if (!scripted) {
        const QByteArray path = request.path.split('?').value(0);
        if (responses.contains(path))
            scripted = responses.value(path);
    }
    const TestResponse response = scripted.value_or(TestResponse{404, "not here", {}, -1, 0, false, false});
    if (response.silent)
        return;
    const bool head = request.method == "HEAD";
    // The socket deletes itself on disconnect, which can happen during a delay or between timer
    // ticks, so the later steps check this pointer.
    QPointer<QSslSocket> guarded(socket);
    auto send = [guarded, response, head] {
        if (!guarded)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        // An announced length overrides the real one, so a response can promise more or less than
        // it sends. An endless one gives no length, and its body runs until the connection closes.
        if (!response.endless)
            out += "Content-Length: "
                + QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (!head && response.dripMs > 0) {
            guarded->write(out);
            auto* timer = new QTimer(guarded);
            // Shared because the count must survive from one tick to the next. One byte goes out
            // per tick and the tick after the last byte closes: three bytes at 100 ms close at
            // about 400 ms.
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, guarded, [guarded, response, sent, timer] {
                if (!guarded)
                    return;
                if (*sent >= response.body.size()) {
                    timer->stop();
                    guarded->disconnectFromHost();
                    return;
                }
                guarded->write(response.body.mid((*sent)++, 1));
            });
            timer->start(response.dripMs);
            return;
        }
        if (!head && response.burstBytes > 0) {
            guarded->write(out);
            // Topped up on every turn of the event loop, a few megabytes
            // queued at a time, until the burst is sent.
            auto* timer = new QTimer(guarded);
            auto sent = std::make_shared<qint64>(0);
            QObject::connect(timer, &QTimer::timeout, guarded, [guarded, response, sent, timer] {
                if (!guarded)
                    return;
                static const QByteArray piece(1 << 20, 'b');
                // Both the bytes not yet encrypted and those encrypted but not
                // yet sent count: the server holds no more than that either.
                while (*sent < response.burstBytes
                       && guarded->bytesToWrite() + guarded->encryptedBytesToWrite() < (qint64(4) << 20)) {
                    // The last piece is cut to what remains: a burst of 2.5 MiB goes out as 1, 1
                    // and 0.5 MiB.
                    const qint64 size = std::min<qint64>(piece.size(), response.burstBytes - *sent);
                    guarded->write(piece.constData(), size);
                    *sent += size;
                }
                if (*sent >= response.burstBytes)
                    timer->stop(); // and the connection stays open, silent
            });
            timer->start(0);
            return;
        }
        if (!head)
            out += response.body;
        guarded->write(out);
        if (response.endless && !head) {
            auto* timer = new QTimer(guarded);
            QObject::connect(timer, &QTimer::timeout, guarded, [guarded] {
                // Topping up only below 256 KiB keeps the queue bounded when the client reads
                // slowly. The timer belongs to the socket and ends with it.
                if (guarded && guarded->bytesToWrite() < 256 * 1024)
                    guarded->write(QByteArray(64 * 1024, 'x'));
            });
            timer->start(1);
            return;
        }
        // Qt sends what is still queued before it closes, so the body is not cut short.
        guarded->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

// The private key stays as a file in the folder, which must outlive the returned key because
// signing reads it again. Only the public half is held in memory.
std::optional<SigningKey> makeSigningKey(const QString& folder)
{
    SigningKey key;
    key.privateKeyFile = folder + QStringLiteral("/signing.pem");
    if (!runOpenssl({"genpkey", "-algorithm", "ed25519", "-out", key.privateKeyFile}))
        return std::nullopt;
    QByteArray der;
    if (!runOpenssl({"pkey", "-in", key.privateKeyFile, "-pubout", "-outform", "DER"}, {}, &der) || der.size() < 32)
        return std::nullopt;
    // The DER form of an Ed25519 public key ends with its 32 raw bytes.
    key.publicKeyBase64 = QString::fromLatin1(der.right(32).toBase64());
    return key;
}

QByteArray SigningKey::sign(const QByteArray& data) const
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("data"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    // Closing flushes the buffered data, so openssl reads the complete file.
    file.close();
    QByteArray signature;
    if (!runOpenssl({"pkeyutl", "-sign", "-inkey", privateKeyFile, "-rawin", "-in", in}, {}, &signature))
        return {};
    // The signature is returned as Base64 text, not raw bytes. An empty result means the file
    // could not be written or openssl failed.
    return signature.toBase64();
}

} // namespace TestSupportNetwork
