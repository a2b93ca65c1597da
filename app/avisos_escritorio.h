// The end of a rest told to a lifter who may be looking elsewhere: the desktop's event sound, a
// desktop notification and the window manager's attention hint; and whether the user wants them.
#pragma once

#include <QString>

class QWidget;

// Sends the alerts for the end of a rest. Returns at once: the sound and the notification go
// out from worker threads, so a sound server or a bus that hangs cannot freeze the window. The
// notification and the attention hint are sent only when `ventana` is not the active window.
// What the desktop does not offer (no sound server, no notification service) is skipped quietly.
void AvisarFinDeDescanso(QWidget* ventana);

// Plays the "complete" event sound of the desktop's sound theme through libcanberra, loaded on
// the first call; waits for the sound to end (at most a few seconds). Runs on a worker thread.
void SonarFinConCanberra();

// The text of the desktop notification.
inline constexpr char16_t kDescansoTerminado[] = u"Descanso terminado";

// The user's choice of "Avisar al terminar", kept in the desktop's configuration folder. Off
// when nothing was ever chosen; the file is written only by `GuardarAvisarAlTerminar`.
QString ArchivoDeAjustes();
bool LeerAvisarAlTerminar();
void GuardarAvisarAlTerminar(bool avisar);
