// The conflict copies that folder-sync tools leave beside a file both computers changed. Nothing
// is taken from them: every computer's changes reach the routines through the journals.
#pragma once

#include "storage/rutina.h"

#include <QString>
#include <QStringList>

// The name of the file a conflict copy stands beside, or empty when `nombre` is none:
// Syncthing's "NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT", Nextcloud's and ownCloud's
// "NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT", Dropbox's "NAME (… conflicted copy
// YYYY-MM-DD).EXT". Only copies of a routine or of the user list count.
QString OriginalDeConflicto(const QString& nombre);
