#!/usr/bin/python3
"""The real program as a screen reader meets it: the accessibility tree walked over the AT-SPI bus
with pyatspi, names and roles checked (the notices of background work on a status bar), and a
picture pressed through its action, which changes a file. Run under dbus-run-session with a
display (xvfb-run): starts the AT-SPI bus, then the program with its data in a temporary home.

Usage: accesible.py KORVAL_BINARY
"""
import importlib.util, os, subprocess, sys, tempfile, time, datetime, shutil

binario = sys.argv[1]
if importlib.util.find_spec("pyatspi") is None or not os.path.exists(
        "/usr/libexec/at-spi-bus-launcher"):
    print("pyatspi or at-spi2-core is not installed (tools/setup.sh --tests installs them)")
    sys.exit(1 if os.environ.get("CI") else 77)
fallos = []


def comprobar(cond, texto):
    if not cond:
        fallos.append(texto)
        print("FAIL:", texto, flush=True)


home = tempfile.mkdtemp()
datos = os.path.join(home, "Documents", "KORVAL")
os.makedirs(datos)
with open(os.path.join(datos, "USRS.kvldat"), "wb") as f:
    f.write(b"Ana\r\n")
hoy = datetime.date.today()
ayer = hoy - datetime.timedelta(days=1)
# Thirteen fields: the exercise, sets, reps, eight weights, one always empty, the mark.
filas = [b"Press|4|10|60|||||||||-65536\r\n", b"Remo|3|12||||||||||0\r\n"]
with open(os.path.join(datos, ayer.strftime("%Y%m%d") + "Ana.kvr"), "wb") as f:
    f.write(b"".join(filas) + b"||||||||||||0\r\n" * 98)
# A day too large to be a routine: the history cannot read it and says so on the bar of notices.
ilegible = (hoy - datetime.timedelta(days=10)).strftime("%Y%m%d") + "Ana.kvr"
with open(os.path.join(datos, ilegible), "wb") as f:
    f.write(b"x" * ((1 << 20) + 1))

lanzador = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
time.sleep(1.5)
entorno = dict(os.environ, HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               QT_ACCESSIBILITY="1")
entorno.pop("XDG_CONFIG_HOME", None)
programa = subprocess.Popen([binario], env=entorno)

import pyatspi  # noqa: E402  (after the bus is up)


def buscar_app():
    for _ in range(100):
        escritorio = pyatspi.Registry.getDesktop(0)
        for i in range(escritorio.childCount):
            app = escritorio.getChildAtIndex(i)
            if app is not None and app.name in ("korval", "KORVAL"):
                for _ in range(50):
                    if app.childCount > 0:
                        return app
                    time.sleep(0.1)
        time.sleep(0.1)
    return None


def todos(nodo, hondo=0):
    yield nodo
    if hondo > 40:
        return
    for i in range(nodo.childCount):
        hijo = nodo.getChildAtIndex(i)
        if hijo is not None:
            yield from todos(hijo, hondo + 1)


def por_nombre(raiz, nombre, rol=None):
    for n in todos(raiz):
        if n.name == nombre and (rol is None or n.getRole() == rol):
            return n
    return None


def pulsar(nodo):
    acciones = nodo.queryAction()
    nombres = [acciones.getName(i) for i in range(acciones.nActions)]
    comprobar("Press" in nombres or "press" in nombres, "%s has no press action: %s" % (nodo.name, nombres))
    for i in range(acciones.nActions):
        if acciones.getName(i).lower() == "press":
            acciones.doAction(i)
            return


try:
    app = buscar_app()
    if app is None:
        print("FAIL: the program never appeared on the accessibility bus", flush=True)
        sys.exit(1)
    # Let the first paint and the work after it (names, keys) happen.
    ventana = None
    for _ in range(100):
        ventana = app.getChildAtIndex(0)
        if ventana is not None and por_nombre(ventana, "Bajar fila") is not None:
            break
        time.sleep(0.1)
    comprobar(ventana is not None and ventana.getRole() == pyatspi.ROLE_FRAME,
              "the window is a frame: %s" % (ventana.getRoleName() if ventana else None))
    comprobar(ventana.name == "KORVAL", "the window's name: %r" % ventana.name)
    botones = ["Bajar fila", "Subir fila", "Día anterior", "Día siguiente", "Colores",
               "Descanso: elige una celda como 90s", "Importar rutina", "Compartir",
               "Verde", "Aguamarina", "Blanco", "Gris", "Rojo", "Naranja", "Azul claro", "Amarillo"]
    for b in botones:
        n = por_nombre(ventana, b)
        comprobar(n is not None, "a control named %r" % b)
        if n is not None:
            comprobar(n.getRole() == pyatspi.ROLE_PUSH_BUTTON,
                      "%r is a push button, not %s" % (b, n.getRoleName()))
            comprobar(n.getState().contains(pyatspi.STATE_FOCUSABLE), "%r is focusable" % b)
    fecha = por_nombre(ventana, "Fecha")
    comprobar(fecha is not None, "the date field is named")
    # A combo box says its choice: the user shown.
    comprobar(por_nombre(ventana, "Ana", pyatspi.ROLE_COMBO_BOX) is not None,
              "the user selector is a combo box that says the user")
    nombre_hoja = "Rutina de Ana, %s %s" % (
        ["lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"][hoy.weekday()],
        hoy.strftime("%d/%m/%Y"))
    hoja = por_nombre(ventana, nombre_hoja)
    comprobar(hoja is not None and hoja.getRole() == pyatspi.ROLE_TABLE,
              "the sheet is a table named %r" % nombre_hoja)
    # The history's notice is on a status bar named "Avisos", as its description.
    avisos = None
    for _ in range(50):
        avisos = por_nombre(ventana, "Avisos")
        if avisos is not None and ilegible in (avisos.description or ""):
            break
        time.sleep(0.1)
    comprobar(avisos is not None and avisos.getRole() == pyatspi.ROLE_STATUS_BAR,
              "the notices are a status bar: %s" % (avisos.getRoleName() if avisos else None))
    comprobar(avisos is not None and ilegible in (avisos.description or ""),
              "the status bar says the unreadable day: %r" % (avisos.description if avisos else None))
    # The day before through its picture's action: its marked row says its mark, and a listening
    # screen reader is told so as the day changes.
    from gi.repository import GLib
    dichas = []
    def al_cambiar(evento):
        if evento.source is not None and evento.source.getRole() == pyatspi.ROLE_TABLE_CELL:
            dichas.append(evento.source.description)
    pyatspi.Registry.registerEventListener(al_cambiar, "object:property-change:accessible-description")
    pulsar(por_nombre(ventana, "Día anterior"))
    for _ in range(50):
        while GLib.MainContext.default().iteration(False):
            pass
        if "marcada en rojo" in dichas:
            break
        time.sleep(0.1)
    time.sleep(0.5)
    while GLib.MainContext.default().iteration(False):
        pass
    comprobar(dichas == ["marcada en rojo"] * 11,
              "the marked row's cells were told their new description: %r" % dichas[:20])
    nombre_ayer = "Rutina de Ana, %s %s" % (
        ["lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"][ayer.weekday()],
        ayer.strftime("%d/%m/%Y"))
    for _ in range(50):
        hoja = por_nombre(ventana, nombre_ayer)
        if hoja is not None:
            break
        time.sleep(0.1)
    comprobar(hoja is not None, "the sheet follows the day: %r" % nombre_ayer)
    if hoja is not None:
        tabla = hoja.queryTable()
        celda = tabla.getAccessibleAt(0, 0)
        comprobar(celda is not None and celda.name == "Press", "the first cell reads Press")
        comprobar(celda is not None and celda.description == "marcada en rojo",
                  "a marked row's cell tells its mark: %r" % (celda.description if celda else None))
        otra = tabla.getAccessibleAt(1, 0)
        comprobar(otra is not None and otra.description == "", "an unmarked row tells none")
    # "Repetir hoy" through its action writes today's routine.
    repetir = None
    for _ in range(50):
        repetir = por_nombre(ventana, "Repetir hoy", pyatspi.ROLE_PUSH_BUTTON)
        if repetir is not None:
            break
        time.sleep(0.1)
    comprobar(repetir is not None, "the 'Repetir hoy' button is there on a past day")
    if repetir is not None:
        pulsar(repetir)
        archivo = os.path.join(datos, hoy.strftime("%Y%m%d") + "Ana.kvr")
        for _ in range(50):
            if os.path.exists(archivo):
                break
            time.sleep(0.1)
        acciones = repetir.queryAction()
        comprobar(os.path.exists(archivo) and open(archivo, "rb").read().startswith(filas[0]),
                  "pressing 'Repetir hoy' wrote today's routine")
finally:
    programa.terminate()
    try:
        programa.wait(10)
    except subprocess.TimeoutExpired:
        programa.kill()
    lanzador.terminate()
    shutil.rmtree(home, ignore_errors=True)

if fallos:
    print("%d failures" % len(fallos))
    sys.exit(1)
print("accessibility tree: all checks passed")
