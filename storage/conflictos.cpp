/*
 * Recovers the original file name from a conflict copy's name, accepting it only when that
 * original is the users' list or a routine's name.
 */
#include "storage/conflictos.h"

#include "storage/enlaces.h"
#include "storage/lista_usuarios.h"

#include <QRegularExpression>

QString OriginalDeConflicto(const QString& nombre) {
    // Capture 1 holds the stem and capture 2 the extension:
    // "x.sync-conflict-20261213-101500-ABC1234.kvr" gives "x.kvr".
    static const QRegularExpression formas[] = {
        QRegularExpression(
            QStringLiteral(R"(^(.+)\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}(\.[^.]+)$)")),
        QRegularExpression(
            QStringLiteral(R"(^(.+) \(conflicted copy \d{4}-\d{2}-\d{2} \d{6}\)(\.[^.]+)$)")),
        QRegularExpression(QStringLiteral(
            R"(^(.+) \([^()]* conflicted copy \d{4}-\d{2}-\d{2}(?: \(\d+\))?\)(\.[^.]+)$)")),
    };
    for (const QRegularExpression& f : formas) {
        const QRegularExpressionMatch m = f.match(nombre);
        if (!m.hasMatch()) continue;
        const QString original = m.captured(1) + m.captured(2);
        // Any other original is skipped and the next form tried; no accepted match returns an
        // empty string.
        if (original == kArchivoUsuarios || EsNombreDeRutina(original)) return original;
    }
    return QString();
}
