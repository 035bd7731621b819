// The quick test the watched downloads folder runs on every new file: open,
// look at a page or two, read barcodes. Nothing may crash, hang or grow.
#include "Shipping/ShippingDetector.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)VodudAde::ShippingDetector::looksLikeShippingLabel(bytes);
    return 0;
}
