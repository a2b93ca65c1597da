#!/usr/bin/env python3
"""A data folder with years of journal lines, for the start-up figures: `diario_anos.py CARPETA
ANOS` writes, for one user, a routine a day and the journal lines that made it (a base line, then
thirty cell lines a day), one journal file a month, with their checksums, as one computer would
have left them."""
import datetime
import os
import sys
import zlib

carpeta, anos = sys.argv[1], int(sys.argv[2])
equipo = "0123456789abcdef"
os.makedirs(os.path.join(carpeta, "diario"), exist_ok=True)
with open(os.path.join(carpeta, "USRS.kvldat"), "wb") as f:
    f.write(b"Ana\r\n")

def escapar(t):
    return t.replace("\\", "\\\\").replace("|", "\\|").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")

def linea(campos):
    b = "|".join(campos).encode("latin-1")
    return b + b"|" + ("%08x" % zlib.crc32(b)).encode() + b"\n"

hoy = datetime.date.today()
secuencia = 0
diarios = {}
for d in range(anos * 365, 0, -1):
    dia = hoy - datetime.timedelta(days=d)
    archivo = dia.strftime("%Y%m%d") + "Ana.kvr"
    reloj = int(datetime.datetime(dia.year, dia.month, dia.day, 18).timestamp() * 1000)
    mes = dia.strftime("%Y%m")
    lineas = diarios.setdefault(mes, [])
    filas = []
    for i in range(6):
        secuencia += 1
        nombre = "%s:%d:%d" % (equipo, secuencia, i)
        celdas = ["Ejercicio %d" % i, "4", "10"] + [str(40 + (d + k) % 50) for k in range(4)]
        campos = ["1", "celdas", equipo, str(secuencia), str(reloj + secuencia % 1000), archivo, "", "u"]
        for j, c in enumerate(celdas):
            campos += [nombre, "n", str(j), "", escapar(c)]
        lineas.append(linea(campos))
        filas.append("|".join(celdas + [""] * (11 - len(celdas))) + "||0\r\n")
        for k in range(4):
            secuencia += 1
            campos = ["1", "celdas", equipo, str(secuencia), str(reloj + secuencia % 1000), archivo, "", "u",
                      nombre, "", str(3 + k), celdas[3 + k], str(41 + (d + k) % 50)]
            lineas.append(linea(campos))
            filas[-1] = None
    with open(os.path.join(carpeta, archivo), "wb") as f:
        for i in range(100):
            f.write(b"||||||||||||0\r\n" if i >= 6 else ("Ejercicio %d|4|10||||||||||0\r\n" % i).encode())
for mes, lineas in diarios.items():
    with open(os.path.join(carpeta, "diario", "%s-%s.kvd" % (equipo, mes)), "wb") as f:
        f.writelines(lineas)
print(secuencia, "lines in", len(diarios), "journals")
