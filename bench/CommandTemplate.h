/*
 * Resolves a name to a template, trying the disk first and the built-ins second, and hands back
 * the template or a message fit to print.
 */
#pragma once
// The template a command line names: a built-in's name or a template file.
#include "Core/Files.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateJson.h"

#include <QFileInfo>
#include <QString>
#include <expected>

inline std::expected<VodudAde::LabelTemplate, QString> loadTemplate(const QString& nameOrFile)
{
    using namespace VodudAde;
    const QFileInfo file(nameOrFile);
    // A folder doesn't count, so one sharing a built-in's name doesn't hide it; a file does, even
    // when it can't be decoded.
    if (file.isFile()) {
        const auto data = Files::read(file.filePath(), qint64(64) << 20);
        if (!data)
            return std::unexpected(data.error().message);
        auto decoded = TemplateJson::decode(*data);
        if (!decoded)
            return std::unexpected(
                QStringLiteral("The template “%1” couldn’t be read: %2").arg(nameOrFile, decoded.error().message));
        return *decoded;
    }
    if (auto builtIn = BuiltIns::named(nameOrFile))
        return *builtIn;
    return std::unexpected(
        QStringLiteral("There is no built-in template named “%1”, and no such file.").arg(nameOrFile));
}
