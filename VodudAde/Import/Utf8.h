#pragma once
// UTF-8 to text that keeps a leading U+FEFF as a character:
// QString::fromUtf8 drops a byte-order mark at the start, which inside a
// document is content.
#include <QByteArrayView>
#include <QString>

namespace VodudAde::Utf8 {

inline QString toString(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString(QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(3));
    return QString::fromUtf8(bytes);
}

} // namespace VodudAde::Utf8
