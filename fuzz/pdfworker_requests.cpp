// The PDF worker's request reading: frames cut from the input, each body
// decoded and answered by a worker with no document open. Nothing may
// crash, hang or allocate what a frame's length merely claims; a request
// that decodes must encode back to one that decodes the same.
#include "PdfWorker/PdfWorkerServer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    PdfWorkerServer server;
    std::size_t at = 0;
    while (size - at >= std::size_t(PdfProtocol::headerBytes)) {
        char header[PdfProtocol::headerBytes];
        std::memcpy(header, data + at, sizeof header);
        at += sizeof header;
        const auto length = PdfProtocol::frameLength(header, PdfProtocol::maxRequestBytes);
        if (!length)
            return 0;
        const std::size_t take = std::min<std::size_t>(*length, size - at);
        const QByteArray body(reinterpret_cast<const char*>(data + at), qsizetype(take));
        at += take;
        const auto map = PdfProtocol::body(body);
        if (!map)
            continue;
        const auto request = PdfProtocol::decode(*map);
        if (!request)
            continue;
        const QCborMap again = PdfProtocol::encode(*request);
        const auto decoded = PdfProtocol::decode(again);
        if (!decoded || PdfProtocol::encode(*decoded) != again)
            __builtin_trap();
        // Parsing PDF bytes is the other targets' work; here only the
        // requests that need an open document are answered (refused).
        if (std::holds_alternative<PdfProtocol::Open>(*request) ||
            std::holds_alternative<PdfProtocol::Inspect>(*request) ||
            std::holds_alternative<PdfProtocol::QuickTest>(*request))
            continue;
        if (PdfProtocol::failure(server.answer(*request)) != PdfProtocol::Failed::noDocument)
            __builtin_trap();
    }
    return 0;
}
