#include "platform/ThaiFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace plat {

QString thaiFontFamily(ThaiFontUse use) {
    // The faces scripts/setup.sh installs, in the reports' order: Loma's narrower letters keep the layouts'
    // columns and wrapping. The windows read best in Garuda, so it comes first for them.
    QStringList faces = {QStringLiteral("Loma"), QStringLiteral("Garuda"), QStringLiteral("Norasi")};
    if (use == ThaiFontUse::Windows)
        faces.move(1, 0);
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : faces) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return QString();
}

} // namespace plat
