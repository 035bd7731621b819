#pragma once
// What a command line names, as the system gave it: Qt reads every argument
// as UTF-8, and a file name that isn't valid UTF-8 comes out as text that
// names no file.
#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of the argument `parsed` was read from (the last that reads as
// it), else `parsed` in the system's encoding.
inline QByteArray nativeArgument(int argc, char** argv, const QString& parsed)
{
    for (int i = argc - 1; i > 0; --i) {
        if (QFile::decodeName(argv[i]) == parsed)
            return QByteArray(argv[i]);
    }
    return QFile::encodeName(parsed);
}
