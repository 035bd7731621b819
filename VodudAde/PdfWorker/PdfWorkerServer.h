#pragma once
// The PDF worker's side of the protocol: answers one request at a time on
// the document it keeps. Everything that reads a PDF's bytes happens here,
// inside the worker process; an exception from a page's work (memory, a
// library giving up) is that request's failure, never a crash.
#include "PdfWorker/PdfProtocol.h"
#include "Shipping/ShippingSource.h"

#include <QByteArray>
#include <QCborMap>
#include <QImage>
#include <QThreadPool>

#include <map>
#include <memory>

namespace VodudAde {

class PdfWorkerServer {
public:
    PdfWorkerServer();
    ~PdfWorkerServer();
    // The answer to one frame's body.
    QCborMap answer(const QByteArray& body);
    QCborMap answer(const PdfProtocol::Request& request);
    // The picture the last answer announced, to be sent after its frame;
    // null when it announced none.
    QImage takePicture();
    // Whether the last request ran out of memory part way: its answer says
    // it was too complex, but the libraries may still hold what they had
    // allocated for it, and the process should end.
    bool ranOutOfMemory() const { return m_outOfMemory; }
    // Opens, scans and checks a made-up label page, then closes it: a fresh
    // process pays for its libraries' tables, its code and its heap the
    // first time it draws and reads a page, and a worker started ahead of
    // need pays that here, before a user's file comes.
    void warmUp();

private:
    QCborMap open(const PdfProtocol::Open& request);
    // Lets go of the document; what it still reads ahead stops.
    void close();
    QCborMap run(const PdfProtocol::Request& request);
    std::optional<ShippingSourcePage> page(int index) const;
    // Whether the pages a request works on nest their forms within bounds.
    bool pagesWithin(const PdfProtocol::Request& request);

    QByteArray m_data;
    // Reads a scan starts for the checks that follow it (declared before
    // the document: the pool waits for them as the server ends).
    QThreadPool m_readsAhead;
    std::shared_ptr<ShippingSource> m_source;
    std::map<int, bool> m_formsWithin; // by page, once asked
    QImage m_picture;
    bool m_outOfMemory = false;
};

} // namespace VodudAde
