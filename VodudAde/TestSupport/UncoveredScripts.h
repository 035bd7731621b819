#pragma once
// Names in scripts that no font on a test machine covers (the tests pin
// DejaVu Sans and Liberation, which have none of them), for checking that
// text Qt can only set in its box engine still draws, as missing-glyph
// boxes, everywhere text is drawn.
#include <QList>
#include <QProcess>
#include <QString>

namespace VodudAde::TestSupport {

struct UncoveredScript {
    const char* script;
    const char* lang; // fontconfig's language code
    QString name;
};

inline const QList<UncoveredScript>& uncoveredScripts()
{
    static const QList<UncoveredScript> scripts{
        {"Devanagari", "hi", QStringLiteral(u"अनीता शर्मा")},
        {"Bengali", "bn", QStringLiteral(u"সুমিতা দাস")},
        {"Tamil", "ta", QStringLiteral(u"கமலா ராஜன்")},
        {"Sinhala", "si", QStringLiteral(u"නිමාලි පෙරේරා")},
    };
    return scripts;
}

// Whether any installed font has the script; where one does, a test of the
// box engine shows nothing.
inline bool hasFontFor(const UncoveredScript& script)
{
    QProcess fcList;
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=") + QString::fromLatin1(script.lang)});
    return !fcList.waitForFinished() || !fcList.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace VodudAde::TestSupport
