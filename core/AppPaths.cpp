/*
 * Builds paths by plain concatenation under a base folder, where an empty override counts as
 * unset.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>

QString programDirectory()
{
    const QByteArray home = qgetenv("MATRIX_CONSOLE_HOME");
    if (!home.isEmpty())
        return QString::fromLocal8Bit(home);
    return QCoreApplication::applicationDirPath();
}

QString programPath(const QString &relative)
{
    return programDirectory() + relative;
}
