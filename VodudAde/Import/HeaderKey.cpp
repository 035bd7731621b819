#include "Import/HeaderKey.h"

#include "Core/Text.h"

#include <QStringView>

namespace VodudAde::FieldMapping {

QString normalize(const QString& text)
{
    const QString lower = text.toLower();
    QString key;
    key.reserve(lower.size());
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t scalar = lower[i].unicode();
        qsizetype width = 1;
        if (lower[i].isHighSurrogate() && i + 1 < n && lower[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            width = 2;
        }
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
            key.append(lower.mid(i, width));
            break;
        default:
            break;
        }
        i += width - 1;
    }
    return Text::nfc(key);
}

} // namespace VodudAde::FieldMapping
