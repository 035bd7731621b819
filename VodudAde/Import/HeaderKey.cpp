#include "Import/HeaderKey.h"

#include "Core/Text.h"

#include <QStringView>
#include <QHashFunctions>

namespace VodudAde::FieldMapping {

namespace {

bool kept(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QString key(const QString& text)
{
    QString key;
    key.reserve(text.size());
    bool ascii = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (u >= u'A' && u <= u'Z')
            key.append(QChar(u + (u'a' - u'A')));
        else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            key.append(c);
    }
    if (ascii)
        return key; // lower-case ASCII letters and digits are already composed
    key.clear();
    const QString lower = text.toLower();
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (lower[i].isHighSurrogate() && i + 1 < n && lower[i + 1].isLowSurrogate()) {
            if (kept(QChar::surrogateToUcs4(lower[i], lower[i + 1])))
                key.append(lower.constData() + i, 2);
            ++i;
        } else if (kept(lower[i].unicode())) {
            key.append(lower[i]);
        }
    }
    return Text::nfc(key);
}

} // namespace

QString normalize(const QString& text)
{
    if (text.size() <= longestKeyed)
        return key(text);
    // Matching columns keys every title many times over: a title longer
    // than any name it is matched with (a whole file in one header cell)
    // is keyed by its beginning and marked with a fingerprint of the whole,
    // so that it costs one pass and matches only itself.
    QStringView head = QStringView(text).first(longestKeyed);
    if (head.back().isHighSurrogate())
        head.chop(1);
    return key(head.toString()) + u'\0' + QString::number(text.size()) + u'-'
           + QString::number(qHash(QStringView(text), 0), 16);
}

} // namespace VodudAde::FieldMapping
