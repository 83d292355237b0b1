#pragma once

#include <QString>

// The job most tests run: bags of the service date 2024/01/05, received on 2024/01/06.
inline const QString kPickup = QStringLiteral("2024/01/05");
inline const QString kReceive = QStringLiteral("2024/01/06");
