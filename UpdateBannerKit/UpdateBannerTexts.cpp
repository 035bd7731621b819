/*
 * Produces the wording of the bar and of the updater's windows, with the English sentence itself
 * as the lookup key. bannerText takes a sentence, swaps it for the Spanish one when that language
 * is asked for, and then puts the values into the placeholders. A sentence without a translation
 * stays English, so a missing entry shows up as mixed languages and not as an error.
 * bannerLanguage and bannerAppName supply a language code and a program name that can be passed
 * in.
 */
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include "MacMenuBaseline/MenuBaseline.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

namespace UpdateBannerKit {

using namespace Qt::StringLiterals;

namespace {

// Keys must equal the English text at the call site character for character, including curly
// apostrophes, the one-character ellipsis and end punctuation. "You’re up to date!" and "You’re up
// to date" are therefore two entries. If the English wording changes in one place alone, the
// lookup fails quietly and the English text is shown.
const QHash<QString, QString>& spanish()
{
    // Built on the first Spanish lookup and kept for the life of the process. Placeholders carry
    // no numbers and are filled from left to right, so a translation must keep the values in the
    // English order. In the free-space message the needed size comes first and the free size
    // second in both languages.
    static const QHash<QString, QString> table = {
        // The bar and its announcement.
        {u"%@ %@ is available. The update bar is at the top of the window."_s,
         u"%@ %@ está disponible. La barra de actualización está en la parte superior de la ventana."_s},
        {u"Update available"_s, u"Actualización disponible"_s},
        {u"%@ %@ is available"_s, u"%@ %@ está disponible"_s},
        {u"You have version %@."_s, u"Tienes la versión %@."_s},
        {u"Version %@"_s, u"Versión %@"_s},
        {u"What\u2019s New"_s, u"Novedades"_s},
        {u"Shows what changed in version %@."_s, u"Muestra qué cambió en la versión %@."_s},
        {u"Skip This Version"_s, u"Omitir esta versión"_s},
        {u"Won\u2019t offer version %@ again. Later versions still show here."_s,
         u"No volverá a ofrecer la versión %@. Las versiones posteriores seguirán apareciendo aquí."_s},
        {u"Later"_s, u"Más tarde"_s},
        {u"Hides this until the next check."_s, u"Oculta esto hasta la próxima comprobación."_s},
        {u"Install"_s, u"Instalar"_s},
        {u"Restart to Update"_s, u"Reiniciar para actualizar"_s},
        {u"Downloads the update, checks it and puts it in your Downloads folder."_s,
         u"Descarga la actualización, la comprueba y la deja en tu carpeta Descargas."_s},
        {u"What\u2019s New in %@ %@"_s, u"Novedades de %@ %@"_s},
        {u"Open Release Notes"_s, u"Abrir notas de la versión"_s},
        {u"Close"_s, u"Cerrar"_s},
        // The updater's own windows.
        {u"Software Update"_s, u"Actualización de software"_s},
        {u"Check for updates automatically?"_s, u"¿Buscar actualizaciones automáticamente?"_s},
        {u"Should %@ check for updates on its own, about once a day? You can always check with Help \u2192 Check for Updates\u2026"_s,
         u"¿Debe %@ buscar actualizaciones por su cuenta, más o menos una vez al día? Siempre puedes buscarlas con Ayuda \u2192 Buscar actualizaciones\u2026"_s},
        {u"Check Automatically"_s, u"Buscar automáticamente"_s},
        {u"Don\u2019t Check"_s, u"No buscar"_s},
        {u"Checking for updates\u2026"_s, u"Buscando actualizaciones\u2026"_s},
        {u"Cancel"_s, u"Cancelar"_s},
        {u"A new version of %@ is available!"_s, u"¡Hay una versión nueva de %@!"_s},
        {u"%@ %@ is now available\u2014you have %@."_s, u"%@ %@ ya está disponible; tienes la %@."_s},
        {u"Remind Me Later"_s, u"Recordármelo más tarde"_s},
        {u"Install Update"_s, u"Instalar actualización"_s},
        {u"Learn More\u2026"_s, u"Más información\u2026"_s},
        {u"This is an important update."_s, u"Es una actualización importante."_s},
        {u"You\u2019re up to date!"_s, u"¡Estás al día!"_s},
        {u"%@ %@ is currently the newest version available."_s, u"%@ %@ es la versión más reciente disponible."_s},
        {u"OK"_s, u"Aceptar"_s},
        {u"Update Error"_s, u"Error de actualización"_s},
        {u"Downloading update\u2026"_s, u"Descargando la actualización\u2026"_s},
        {u"Checking the update\u2026"_s, u"Comprobando la actualización\u2026"_s},
        {u"The update is in your Downloads folder"_s, u"La actualización está en tu carpeta Descargas"_s},
        {u"The update was saved as \u201C%@\u201D. Build it as you built this copy."_s,
         u"La actualización se guardó como \u201C%@\u201D. Compílala como compilaste esta copia."_s},
        {u"Show in Folder"_s, u"Mostrar en la carpeta"_s},
        {u"No update feed is set in this build."_s, u"Esta compilación no tiene una fuente de actualizaciones."_s},
        {u"The update feed \u201C%@\u201D isn\u2019t an https address, so it isn\u2019t used."_s,
         u"La fuente de actualizaciones \u201C%@\u201D no es una dirección https, así que no se usa."_s},
        {u"The update key in this build isn\u2019t a valid public key (32 bytes in base64), so no update can be checked."_s,
         u"La clave de actualización de esta compilación no es una clave pública válida (32 bytes en base64), así que no se pueden buscar actualizaciones."_s},
        {u"There isn\u2019t enough free space for the update: it needs %@ MB, and %@ MB are free."_s,
         u"No hay espacio libre suficiente para la actualización: necesita %@ MB y hay %@ MB libres."_s},
        {u"The update information couldn\u2019t be loaded."_s, u"No se pudo cargar la información de actualización."_s},
        {u"The update information didn\u2019t pass its check."_s, u"La información de actualización no pasó la comprobación."_s},
        {u"The download didn\u2019t pass its check and was deleted."_s, u"La descarga no pasó la comprobación y se eliminó."_s},
        {u"The update couldn\u2019t be downloaded."_s, u"No se pudo descargar la actualización."_s},
        {u"The update couldn\u2019t be put in your Downloads folder."_s, u"No se pudo dejar la actualización en tu carpeta Descargas."_s},
        // The manual check.
        {u"Check for Updates\u2026"_s, u"Buscar actualizaciones\u2026"_s},
        {u"You\u2019re up to date"_s, u"Estás al día"_s},
        {u"%@ %@ is the newest version. %@ checks for updates on its own and will let you know when there\u2019s a new one."_s,
         u"%@ %@ es la versión más reciente. %@ busca actualizaciones por su cuenta y te avisará cuando haya una nueva."_s},
        {u"Couldn\u2019t check for updates"_s, u"No se pudieron buscar actualizaciones"_s},
        {u"Check your internet connection and try again. %@ also checks on its own about once a day."_s,
         u"Comprueba tu conexión a internet y vuelve a intentarlo. %@ también busca actualizaciones por su cuenta una vez al día."_s},
    };
    return table;
}

} // namespace

QString bannerLanguage()
{
    // Asks the menu code instead of the system locale, so the banner's language follows the same
    // source as the menus.
    return MacMenuBaseline::language();
}

// Fills each "%@" with the next value in a single pass. Too few values leave empty gaps, extra
// values are ignored, and a text without placeholders comes back unchanged. With the values
// "Editor" and "2.1", "%@ %@ is available" becomes "Editor 2.1 is available".
QString bannerText(const QString& english, const QStringList& values, const QString& language)
{
    QString text = english;
    // The code is compared whole and in lower case: "es" selects the table, while "es-MX" or "ES"
    // keeps the English text. The second argument of value is the fallback for a sentence that is
    // not in the table.
    if (language == u"es")
        text = spanish().value(english, english);
    // The result is built apart from the template, so inserted values are never scanned again. A
    // value that itself contains "%@" appears as it is and does not use up the next value.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The length test comes before the look at the next character, so a "%" at the very end is
        // not read past. A percent sign without "@" after it is copied like other text.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'@') {
            out += next < values.size() ? values[next] : QString();
            // Advances even when the value was missing, which keeps the count in step with the
            // placeholders.
            ++next;
            // Skips the "@"; the loop's own increment has covered just the "%".
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

QString bannerAppName()
{
    // The first name that is not empty wins. The display name comes first because it is the one
    // meant for users, and the application name, often used for settings and paths, comes second.
    if (!QGuiApplication::applicationDisplayName().isEmpty())
        return QGuiApplication::applicationDisplayName();
    if (!QCoreApplication::applicationName().isEmpty())
        return QCoreApplication::applicationName();
    // Last resort, so that sentences do not begin with a gap: the executable's file name without
    // its folder, for example "editor" for "/usr/bin/editor".
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace UpdateBannerKit
