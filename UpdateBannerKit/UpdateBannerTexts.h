#pragma once
// The update kit's texts: English is both the key and the wording; the
// Spanish table holds the translations. The language is the one the
// standard-menu kit chose for this launch ("en" or "es").
#include <QString>
#include <QStringList>

namespace UpdateBannerKit {

// "en" or "es", fixed for the process.
QString bannerLanguage();

// Looks `english` up for `language` (English when the table lacks it) and
// puts `values` into its "%@" placeholders, in order.
QString bannerText(const QString& english, const QStringList& values = {}, const QString& language = bannerLanguage());

// The application's name as the bar says it: the display name, else the
// application name, else the process name.
QString bannerAppName();

} // namespace UpdateBannerKit
